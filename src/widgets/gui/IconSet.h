// 图标集 (icon set): the program's numbered vector icons from "qiyun.svgs",
// rendered to bitmaps at the size a caller asks for. The file is opened on
// first use; a missing or damaged file only costs the icons: every request
// then gives a null image.
#pragma once

#include "widgets/IconSetFile.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class QSvgRenderer;

namespace yunjian {

class IconSet {
public:
    // The one set of the program, searched for on first use in the places of
    // candidatePaths().
    static IconSet& instance();

    IconSet();
    ~IconSet();
    IconSet(const IconSet&) = delete;
    IconSet& operator=(const IconSet&) = delete;

    // The places searched, in order: next to the program, then the installed
    // data folder (<prefix>/share/yunjian beside <prefix>/bin).
    static QStringList candidatePaths();

    // Opens the given file now, dropping what was loaded before. False (and
    // an empty set) when it is missing or damaged; the reason is kept.
    bool openFile(const QString& path);
    // Forgets the loaded set, so the next request searches again.
    void reset();

    // Image `number` rendered into a transparent ARGB image of `size`
    // device-independent pixels times `devicePixelRatio`; a null image when
    // the set or the number is missing, the SVG is invalid or the size empty.
    QImage render(int number, QSize size, qreal devicePixelRatio = 1.0);
    QImage renderSquare(int number, int side, qreal devicePixelRatio = 1.0) {
        return render(number, QSize(side, side), devicePixelRatio);
    }
    // The size the SVG declares for itself; empty when unknown.
    QSize naturalSize(int number);

    bool isLoaded();
    const QString& loadedPath() const { return path_; }
    const QString& lastError() const { return error_; }

private:
    void ensureOpened();
    // A fresh renderer for the image, or nullptr when it is missing or not
    // valid SVG. Icons are rendered once per use site and are small, so no
    // renderer is kept: none outlives the application object.
    std::unique_ptr<QSvgRenderer> renderer(int number);

    bool opened_ = false;
    QString path_;
    QString error_;
    IconSetFile file_;
};

}  // namespace yunjian
