// The supported models and the identification reply.
#include "link/modeltable.h"

#include <gtest/gtest.h>

namespace {

// Expected maximum voltage, current and power for a model, and whether it has a multimeter.
struct ModelCase {
    const char* model;
    double v, a, w;
    bool dmm;
};

TEST(LinkModelTable, EveryModelGetsItsMaximaAndMultimeterFlag) {
    const ModelCase cases[] = {
        {"DSP3005", 30, 5, 150, false}, {"DSP3010", 30, 10, 300, false}, {"DSP6010", 60, 10, 300, false},
        {"SPE3051", 30, 5, 150, false}, {"SPE3102", 30, 10, 200, false}, {"SPE6102", 60, 10, 200, false},
        {"SPE6053", 60, 5, 300, false}, {"SPE3103", 30, 10, 300, false}, {"SPE6103", 60, 10, 300, false},
        {"SP3051", 30, 5, 150, false},  {"SP3101", 30, 10, 150, false},  {"SP6101", 60, 10, 150, false},
        {"SP6053", 60, 5, 300, false},  {"SP3103", 30, 10, 300, false},  {"SP6103", 60, 10, 300, false},
        {"SPM3051", 30, 5, 150, true},  {"SPM3103", 30, 10, 300, true},  {"SPM6053", 60, 5, 300, true},
        {"SPM6103", 60, 10, 300, true},
    };
    // The case count must equal the table size, so a row added to the table without a case here
    // fails the test.
    ASSERT_EQ(std::size(cases), ModelTable().size());
    for (const ModelCase& c : cases) {
        SCOPED_TRACE(c.model);
        const ModelLookup m = LookUpModel(c.model);
        EXPECT_TRUE(m.Supported);
        EXPECT_EQ(m.ModelName, c.model);
        EXPECT_EQ(m.MaxVoltage, c.v);
        EXPECT_EQ(m.MaxCurrent, c.a);
        EXPECT_EQ(m.MaxPower, c.w);
        EXPECT_EQ(m.HasDmm, c.dmm);
    }
}

// A model name matches a row only if it is exactly equal, and the empty name matches no row.
TEST(LinkModelTable, UnknownModelsAreUnsupportedWithSmallMaxima) {
    // Case and trailing blanks count: neither matches a row.
    for (const char* model : {"SPE3102 ", "spe3102", "SPX9999", "", "OWON"}) {
        SCOPED_TRACE(model);
        const ModelLookup m = LookUpModel(model);
        EXPECT_FALSE(m.Supported);
        // An unsupported lookup keeps the asked name with " Unsupported" appended and falls back
        // to 10 V, 10 A and 100 W, with no multimeter.
        EXPECT_EQ(m.ModelName, std::string(model) + " Unsupported");
        EXPECT_EQ(m.MaxVoltage, 10);
        EXPECT_EQ(m.MaxCurrent, 10);
        EXPECT_EQ(m.MaxPower, 100);
        EXPECT_FALSE(m.HasDmm);
    }
}

// The reply is split at commas and its first field is not used. The next three fields are model,
// serial and firmware, kept verbatim with any blanks, and extra fields are ignored. A missing
// field repeats the last field present, so a one-field reply gives that field three times. Empty
// fields stay empty.
TEST(LinkModelTable, IdnReplySplitsIntoFieldsAndShortRepliesRepeatTheLastField) {
    struct Case {
        const char* reply;
        const char* model;
        const char* serial;
        const char* firmware;
    } cases[] = {
        {"OWON,SPE3102,2305117,FV:V3.1.2", "SPE3102", "2305117", "FV:V3.1.2"},
        {"OWON, SPM3103 ,12 34,FV,extra", " SPM3103 ", "12 34", "FV"},
        {"OWON,SPE3102", "SPE3102", "SPE3102", "SPE3102"},
        {"OWON,SPE3102,77", "SPE3102", "77", "77"},
        {"OWON", "OWON", "OWON", "OWON"},
        {"OWON,,,", "", "", ""},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const IdnFields f = SplitIdn(c.reply);
        EXPECT_EQ(f.Model, c.model);
        EXPECT_EQ(f.SerialNumber, c.serial);
        EXPECT_EQ(f.FirmwareVersion, c.firmware);
    }
}

// The maker name is compared without regard to case.
TEST(LinkModelTable, MakerIsRecognisedInAnyCase) {
    EXPECT_TRUE(IsSupportedMaker("OWON,SPE3102,1,2"));
    EXPECT_TRUE(IsSupportedMaker("owon,spe3102"));
    EXPECT_TRUE(IsSupportedMaker("Voltcraft,DSP3005,1,2"));
    // A known maker name found in a later field also counts.
    EXPECT_TRUE(IsSupportedMaker("x,y,OWON"));
    EXPECT_FALSE(IsSupportedMaker("ACME,SPE3102,1,2"));
    // An empty reply names no maker.
    EXPECT_FALSE(IsSupportedMaker(""));
}

}  // namespace
