// Texts drawn from glyphs shaped once look exactly as drawText draws them,
// in every font and mode, also where a pair of characters kerns.
#include "gui/glyphtext.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QString>

namespace {

constexpr QSize kSize(260, 40);
const QColor kBackground(0x10, 0x20, 0x30);

QImage Blank(QImage::Format format) {
    QImage image(kSize, format);
    image.fill(kBackground);
    return image;
}

void Prepare(QPainter& p, const QFont& font, Qt::BGMode mode) {
    p.setFont(font);
    p.setPen(QColor(0xE0, 0xC0, 0x40));
    p.setBackgroundMode(mode);
    p.setBackground(QColor(0x40, 0x40, 0x40));
}

TEST(GlyphText, LooksLikeDrawText) {
    QFont bold(QStringLiteral("sans-serif"));
    bold.setBold(true);
    QFont large(QStringLiteral("serif"));
    large.setPixelSize(23);
    // Texts that change in a few characters, and some whose pairs kern or
    // that hold a character drawText lays out otherwise (a tab).
    const QString texts[] = {QStringLiteral("<00:39.512>"), QStringLiteral("<01:00.000>"), QStringLiteral("<12:34.968>"),
                             QStringLiteral("-4.071mV"),    QStringLiteral("AVAVA To."),   QStringLiteral("<00:4\t1.5>"),
                             QStringLiteral("fi ffl 11"),   QStringLiteral("\u03a9 4.2k\u03a9"), QStringLiteral("<00:39.512>")};
    for (const QFont& font : {QFont(QStringLiteral("monospace")), QFont(QStringLiteral("sans-serif")), bold, large}) {
        for (const Qt::BGMode mode : {Qt::OpaqueMode, Qt::TransparentMode}) {
            for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied}) {
                GlyphText glyphText;  // kept across the texts, as a label keeps it
                for (const QString& text : texts) {
                    QImage expected = Blank(format);
                    {
                        QPainter p(&expected);
                        Prepare(p, font, mode);
                        p.drawText(QPoint(7, 25), text);
                    }
                    QImage drawn = Blank(format);
                    {
                        QPainter p(&drawn);
                        Prepare(p, font, mode);
                        glyphText.Draw(p, QPoint(7, 25), text);
                    }
                    EXPECT_TRUE(drawn == expected) << font.toString().toStdString() << " mode " << mode << " format "
                                                   << format << ": " << text.toStdString();
                }
            }
        }
    }
}

// A new font on the same painter is followed.
TEST(GlyphText, FollowsTheFont) {
    GlyphText glyphText;
    for (const int pixels : {11, 17, 11}) {
        QFont font(QStringLiteral("sans-serif"));
        font.setPixelSize(pixels);
        QImage expected = Blank(QImage::Format_RGB32);
        QImage drawn = Blank(QImage::Format_RGB32);
        for (QImage* image : {&expected, &drawn}) {
            QPainter p(image);
            Prepare(p, font, Qt::OpaqueMode);
            if (image == &expected)
                p.drawText(QPoint(3, 30), QStringLiteral("<03:21.090>"));
            else
                glyphText.Draw(p, QPoint(3, 30), QStringLiteral("<03:21.090>"));
        }
        EXPECT_TRUE(drawn == expected) << pixels << " pixels";
    }
}

}  // namespace
