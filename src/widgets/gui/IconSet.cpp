/*
 * Keeps one lazily opened icon file and renders its numbered SVG images on demand. Every query
 * goes through ensureOpened, which searches candidatePaths once, while openFile and reset change
 * that state directly. Each render builds a fresh QSvgRenderer from the stored SVG bytes and
 * paints it into a transparent image sized for the device pixel ratio.
 */
#include "widgets/gui/IconSet.h"

#include "textio/Paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>

namespace yunjian {
namespace {
constexpr const char* kFileName = "qiyun.svgs";
// Larger requests are refused: no icon of the program comes near it, and a
// corrupt size must not allocate gigabytes.
constexpr int kMaxSide = 4096;
}  // namespace

IconSet& IconSet::instance() {
    static IconSet set;
    return set;
}

IconSet::IconSet() = default;
IconSet::~IconSet() = default;

QStringList IconSet::candidatePaths() {
    const QString programDir = QCoreApplication::applicationDirPath();
    return {QDir(programDir).filePath(kFileName),
            QDir::cleanPath(programDir + "/../share/yunjian/" + kFileName)};
}

bool IconSet::openFile(const QString& path) {
    // Resetting first drops the old set. opened_ is set even when loading fails, so a failed
    // explicit open is not followed by a search.
    reset();
    opened_ = true;
    std::string reason;
    if (file_.load(path.toStdU16String(), &reason)) {
        path_ = path;
        return true;
    }
    error_ = QString::fromStdString(reason);
    return false;
}

void IconSet::reset() {
    opened_ = false;
    path_.clear();
    error_.clear();
    file_.clear();
}

// Only files that exist are tried, and the first one that loads wins. When none loads, the first
// failure's reason is kept, or "not found" when no file exists. Either way opened_ stops further
// searches until reset.
void IconSet::ensureOpened() {
    if (opened_) return;
    QString firstError;
    for (const QString& candidate : candidatePaths()) {
        if (!pathExists(candidate.toStdU16String())) continue;
        if (openFile(candidate)) return;
        if (firstError.isEmpty()) firstError = candidate + ": " + error_;
    }
    opened_ = true;
    error_ = firstError.isEmpty() ? QStringLiteral("%1 not found").arg(kFileName) : firstError;
}

bool IconSet::isLoaded() {
    ensureOpened();
    return !file_.empty();
}

std::unique_ptr<QSvgRenderer> IconSet::renderer(int number) {
    ensureOpened();
    const std::string* svg = file_.find(number);
    if (!svg) return nullptr;
    auto r = std::make_unique<QSvgRenderer>(QByteArray(svg->data(), static_cast<qsizetype>(svg->size())));
    if (!r->isValid()) return nullptr;
    return r;
}

QSize IconSet::naturalSize(int number) {
    const auto r = renderer(number);
    return r ? r->defaultSize() : QSize();
}

QImage IconSet::render(int number, QSize size, qreal devicePixelRatio) {
    if (size.width() <= 0 || size.height() <= 0 || size.width() > kMaxSide || size.height() > kMaxSide)
        return {};
    // A ratio outside 1..8, or NaN (which fails both comparisons), falls back to 1.
    if (!(devicePixelRatio >= 1.0 && devicePixelRatio <= 8.0)) devicePixelRatio = 1.0;
    const auto r = renderer(number);
    if (!r) return {};
    // Rounds up so the bitmap covers the whole size; for example, 15 x 15 at 1.25 gives 18.75, so
    // 19 x 19 pixels.
    const QSize pixels(static_cast<int>(std::ceil(size.width() * devicePixelRatio)),
                       static_cast<int>(std::ceil(size.height() * devicePixelRatio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        r->render(&painter, QRectF(0, 0, pixels.width(), pixels.height()));
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

}  // namespace yunjian
