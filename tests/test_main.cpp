// Test entry: a QApplication on the offscreen platform (test discovery runs
// the binaries at build time, without a display) and "C" number formatting.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>

#include <clocale>
#include <cstdlib>
#include <string>

namespace {

// Qt warns once per process when the session has no runtime folder (as under
// ctest, a build or a CI runner): a private one of our own, for this run and
// the programs the tests start, removed at the end.
std::string MakeRuntimeFolder() {
    const char* existing = std::getenv("XDG_RUNTIME_DIR");
    if (existing != nullptr && *existing != '\0') return {};
    std::string pattern = QDir::tempPath().toStdString() + "/quelva-test-runtime-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) return {};  // mode 0700
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    return pattern;
}

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::string runtimeFolder = MakeRuntimeFolder();
    ::testing::InitGoogleTest(&argc, argv);
    int rc = 0;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        rc = RUN_ALL_TESTS();
    }
    if (!runtimeFolder.empty()) QDir(QString::fromStdString(runtimeFolder)).removeRecursively();
    return rc;
}
