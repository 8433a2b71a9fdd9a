// The plug-in DLL's module handle, kept by DllMain (Windows only): the
// editor loads its images and registers its window class with it.
#pragma once

#if defined(_WIN32)
extern void* hInstance;
#endif
