/*
 * Holds the fixed list of supported supply models with their voltage, current and power maxima and
 * multimeter flag, and looks a model name up in it. It also splits the supply's identification
 * reply into model, serial and firmware and checks the maker, so that LookUpModel can be fed the
 * model field that SplitIdn cuts out.
 */
#include "link/modeltable.h"

#include <QByteArray>

const std::array<ModelInfo, ModelCount>& ModelTable() {
    static const std::array<ModelInfo, ModelCount> table{{
        {"DSP3005", 30, 5, 150, false},
        {"DSP3010", 30, 10, 300, false},
        {"DSP6010", 60, 10, 300, false},
        {"SPE3051", 30, 5, 150, false},
        {"SPE3102", 30, 10, 200, false},
        {"SPE6102", 60, 10, 200, false},
        {"SPE6053", 60, 5, 300, false},
        {"SPE3103", 30, 10, 300, false},
        {"SPE6103", 60, 10, 300, false},
        {"SP3051", 30, 5, 150, false},
        {"SP3101", 30, 10, 150, false},
        {"SP6101", 60, 10, 150, false},
        {"SP6053", 60, 5, 300, false},
        {"SP3103", 30, 10, 300, false},
        {"SP6103", 60, 10, 300, false},
        {"SPM3051", 30, 5, 150, true},
        {"SPM3103", 30, 10, 300, true},
        {"SPM6053", 60, 5, 300, true},
        {"SPM6103", 60, 10, 300, true},
    }};
    return table;
}

ModelLookup LookUpModel(const std::string& model) {
    ModelLookup out;
    out.ModelName = model;
    // Matching is exact and case-sensitive; every table row has a non-zero power, so finding the
    // model is exactly what makes Supported true below.
    for (const ModelInfo& row : ModelTable()) {
        if (model != row.Model) continue;
        out.MaxVoltage = row.MaxVoltage;
        out.MaxCurrent = row.MaxCurrent;
        out.MaxPower = row.MaxPower;
        if (row.HasDmm) out.HasDmm = true;
    }
    out.Supported = out.MaxPower != 0;
    if (!out.Supported) {
        out.MaxVoltage = 10;
        out.MaxCurrent = 10;
        out.MaxPower = 100;
        out.ModelName += " Unsupported";
    }
    return out;
}

namespace {
// Drops the text up to and including the first comma (nothing without one).
std::string Strip(const std::string& s) {
    const auto comma = s.find(',');
    return comma == std::string::npos ? s : s.substr(comma + 1);
}
// Keeps the text before the first comma (everything without one).
std::string Cut(const std::string& s) { return s.substr(0, s.find(',')); }
}  // namespace

IdnFields SplitIdn(const std::string& reply) {
    IdnFields f;
    // Example: "OWON,SP3103,123,FV1.0" gives afterMaker "SP3103,123,FV1.0" and afterModel
    // "123,FV1.0", so the fields are SP3103, 123 and FV1.0; with "A,B", every field is "B".
    const std::string afterMaker = Strip(reply);
    const std::string afterModel = Strip(afterMaker);
    f.Model = Cut(afterMaker);
    f.SerialNumber = Cut(afterModel);
    f.FirmwareVersion = Cut(Strip(afterModel));
    return f;
}

bool IsSupportedMaker(const std::string& reply) {
    const QByteArray upper = QByteArray::fromStdString(reply).toUpper();
    // The whole reply is searched, so the maker name counts wherever it appears in the reply.
    return upper.contains("VOLTCRAFT") || upper.contains("OWON");
}
