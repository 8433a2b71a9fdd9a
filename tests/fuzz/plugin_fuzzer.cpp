// libFuzzer target: an instance driven through its AEffect record by a
// byte stream, as the most careless host could drive it: any opcode from
// -10 to 130 with any index, value and opt, text buffers of the interface's
// sizes; any parameter index with any float (NaN, infinities, denormals,
// huge values); blocks of 0 to 4096 frames in both sample types, in place
// or not, with any sample values; any sample rate; suspend and resume;
// programs and their names.
//
// It fails on a crash or a sanitizer report, and on this invariant: a block
// of finite input gives finite output while every parameter has stayed
// within -10..10 since the instance's memory was last cleared (suspend, a
// rate change, bypass). Further out, a 32-bit output may reach the largest
// float (an Output Volume of 1e20 is a gain of 3e38), but no
// parameter value can leave the instance silent or non-finite once the
// values are back and the memory cleared.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "shell/korvane.h"

namespace {

class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool empty() const { return at >= size; }
    template <class T>
    T take()
    {
        T value{};
        unsigned char raw[sizeof(T)] = {};
        for (size_t i = 0; i < sizeof(T) && at < size; ++i)
            raw[i] = data[at++];
        std::memcpy(&value, raw, sizeof(T));
        return value;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
};

intptr_t VSTCALLBACK host(AEffect*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    switch (opcode) {
    case audioMasterVersion: return 2400;
    case audioMasterGetSampleRate: return 44100;
    default: return 0;
    }
}

struct Instance {
    AEffect* effect = nullptr;
    bool inRange = true;  // every parameter within -10..10 since the memory was cleared

    Instance() { create(); }
    ~Instance() { close(); }
    void create()
    {
        effect = (new CKorvane(&host, korvane::kKorvanePlugin))->getAeffect();
        inRange = true;
    }
    void close()
    {
        if (effect != nullptr)
            effect->dispatcher(effect, effClose, 0, 0, nullptr, 0.0f);
        effect = nullptr;
    }
    // After a call: `cleared` when it cleared the memory (suspend, a rate).
    void afterCall(bool cleared)
    {
        if (cleared)
            inRange = parametersInRange();
        else if (!parametersInRange())
            inRange = false;
    }
    bool parametersInRange() const
    {
        for (int32_t i = 0; i < 11; ++i) {
            const float v = effect->getParameter(effect, i);
            if (!(v >= -10.0f && v <= 10.0f))
                return false;
        }
        return true;
    }
};

void dispatch(Instance& instance, Bytes& in)
{
    AEffect* e = instance.effect;
    const int32_t opcode = static_cast<int32_t>(in.take<uint8_t>() % 141) - 10;
    const int32_t index = in.take<int32_t>();
    intptr_t value = in.take<intptr_t>();
    const float opt = in.take<float>();
    // Room for every record the interface passes by pointer; a text handed
    // to the plug-in always ends within it.
    alignas(16) static char buffer[4096];
    std::memset(buffer, 0, sizeof buffer);
    for (int i = 0; i < 64; ++i)
        buffer[i] = static_cast<char>(in.take<uint8_t>());
    buffer[sizeof buffer - 1] = '\0';
    void* ptr = in.take<uint8_t>() % 4 == 0 ? nullptr : buffer;
    if (opcode == effClose) {
        instance.close();
        instance.create();
        return;
    }
    // Opcodes whose value carries a pointer by the interface's contract.
    if (opcode == effGetSpeakerArrangement || opcode == effSetSpeakerArrangement)
        value = ptr != nullptr ? reinterpret_cast<intptr_t>(buffer + 2048) : 0;
    // No editor here (the plug-in libraries make one); the window opcodes
    // still must answer sanely.
    e->dispatcher(e, opcode, index, value, ptr, opt);
    instance.afterCall(opcode == effSetSampleRate || (opcode == effMainsChanged && value == 0));
}

template <class Sample>
void process(Instance& instance, Bytes& in)
{
    AEffect* e = instance.effect;
    const int32_t frames = static_cast<int32_t>(in.take<uint16_t>() % 4097);
    const bool inPlace = in.take<uint8_t>() % 2 == 0;
    // A short pattern from the stream, repeated: any values, finite or not.
    Sample pattern[8];
    bool finiteInput = true;
    for (Sample& s : pattern) {
        s = in.take<Sample>();
        finiteInput = finiteInput && std::isfinite(s);
    }
    std::vector<Sample> input(static_cast<size_t>(frames)), output(static_cast<size_t>(frames));
    for (int32_t i = 0; i < frames; ++i)
        input[static_cast<size_t>(i)] = pattern[i % 8];
    Sample* inputs[1] = {input.data()};
    Sample* outputs[1] = {inPlace ? input.data() : output.data()};
    if constexpr (sizeof(Sample) == 4)
        e->processReplacing(e, inputs, outputs, frames);
    else
        e->processDoubleReplacing(e, inputs, outputs, frames);
    if (finiteInput && instance.inRange && instance.parametersInRange()) {
        for (int32_t i = 0; i < frames; ++i) {
            if (!std::isfinite(outputs[0][i]))
                std::abort();  // the invariant above
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Bytes in(data, size);
    Instance instance;
    for (int step = 0; step < 64 && !in.empty(); ++step) {
        AEffect* e = instance.effect;
        switch (in.take<uint8_t>() % 8) {
        case 0: dispatch(instance, in); break;
        case 1: {
            const int32_t index = in.take<uint8_t>() % 16 == 0 ? in.take<int32_t>() : in.take<uint8_t>() % 12;
            const float value = in.take<float>();
            e->setParameter(e, index, value);
            instance.afterCall(false);
            break;
        }
        case 2: e->getParameter(e, in.take<int32_t>()); break;
        case 3: process<float>(instance, in); break;
        case 4: process<double>(instance, in); break;
        case 5:
            e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, in.take<float>());
            instance.afterCall(true);
            break;
        case 6: {
            const intptr_t on = in.take<uint8_t>() % 2;
            e->dispatcher(e, effMainsChanged, 0, on, nullptr, 0.0f);
            instance.afterCall(on == 0);
            break;
        }
        default: {
            const int32_t program = in.take<uint8_t>() % 20 - 2;
            e->dispatcher(e, effSetProgram, 0, program, nullptr, 0.0f);
            char name[40] = {};
            for (int i = 0; i < 39; ++i)
                name[i] = static_cast<char>(in.take<uint8_t>());
            e->dispatcher(e, effSetProgramName, 0, 0, name, 0.0f);
            instance.afterCall(false);
            break;
        }
        }
    }
    return 0;
}
