#pragma once
// A test fixture with one file in a fresh temporary folder, written and read
// back as raw bytes.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <utility>

class ScratchFileTest : public ::testing::Test {
protected:
    explicit ScratchFileTest(QString fileName) : fileName_(std::move(fileName)) {}

    QString Path() const { return dir.filePath(fileName_); }

    void WriteRaw(const QByteArray& bytes) const {
        QFile f(Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    QByteArray ReadRaw() const {
        QFile f(Path());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }

    QTemporaryDir dir;

private:
    QString fileName_;
};
