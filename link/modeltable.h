#pragma once
// The supported supplies and the split of their identification reply.

#include <array>
#include <string>

struct ModelInfo {
    const char* Model;
    double MaxVoltage;  // V
    double MaxCurrent;  // A
    double MaxPower;    // W
    bool HasDmm;
};

constexpr std::size_t ModelCount = 19;
const std::array<ModelInfo, ModelCount>& ModelTable();

// What the link learns from the model field. An unknown model gets safe
// small maxima and " Unsupported" after its name.
struct ModelLookup {
    std::string ModelName;
    double MaxVoltage = 0;
    double MaxCurrent = 0;
    double MaxPower = 0;
    bool HasDmm = false;
    bool Supported = false;
};
ModelLookup LookUpModel(const std::string& model);

// Fields of an "*IDN?" reply: maker,model,serial,firmware. A reply with fewer
// fields repeats its last field in the later ones; spaces are kept.
struct IdnFields {
    std::string Model;
    std::string SerialNumber;
    std::string FirmwareVersion;
};
IdnFields SplitIdn(const std::string& reply);

// True when the reply names one of the makers we talk to (any case).
bool IsSupportedMaker(const std::string& reply);
