#include "overlay/text_raster.h"

#include "overlay/draggable_text_box.h"

#include <QDir>
#include <QFileInfo>
#include <QFont>
#include <QLabel>
#include <QPixmap>
#include <QTemporaryFile>

#include <algorithm>
#include <stdexcept>

namespace {

QString new_png(const QString& ending) {
    const QString folder = QDir::tempPath();
    // An unusable temporary folder comes back as an empty path, which would put the file at the root.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        throw std::runtime_error("la cartella temporanea del sistema non è disponibile");
    QTemporaryFile file(folder + "/XXXXXX" + ending);
    file.setAutoRemove(false);
    if (!file.open())
        throw std::runtime_error(
            QString("impossibile creare l'immagine del testo nella cartella temporanea: %1")
                .arg(file.errorString())
                .toStdString());
    const QString path = file.fileName();
    file.close();
    return path;
}

// Renders `label` at `size` preview pixels into a new PNG file at the stamps' pixel density.
RasterText render_to_png(QLabel& label, QSize size, bool white, const QString& ending, double scale) {
    QPixmap pixmap(size * STAMP_PIXEL_RATIO);
    if (pixmap.isNull())
        throw std::runtime_error("memoria insufficiente per l'immagine del testo");
    pixmap.setDevicePixelRatio(STAMP_PIXEL_RATIO);
    pixmap.fill(white ? Qt::white : Qt::transparent);
    label.resize(size);
    // The label's own style sheet paints its background; the window colour must not.
    label.render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);

    const QString path = new_png(ending);
    if (!pixmap.save(path, "PNG")) {
        QFile::remove(path);
        throw std::runtime_error(
            QString("impossibile scrivere l'immagine del testo %1").arg(path).toStdString());
    }
    return RasterText{path, size.width() / scale, size.height() / scale};
}

} // namespace

namespace overlay {

RasterText rasterise_text_box(const DraggableTextBox& box, double scale) {
    QLabel label;
    label.setText(box.text_value);
    label.setFont(box.font());
    label.setWordWrap(true);
    // The preview's frame, made invisible: the text is laid out in the very same room.
    label.setStyleSheet(QString("background:%1; color:%2; border:1px solid rgba(0,0,0,0); padding:4px;")
                            .arg(box.background(), box.color_hex));
    const QSize size(std::max(1, box.width()), std::max(1, box.height()));
    label.setFixedSize(size);
    return render_to_png(label, size, box.white_bg, "_testo_zelkora.png", scale);
}

RasterText rasterise_written_signature(const QString& text, const QFont& font, double scale) {
    QLabel label;
    label.setText(text);
    label.setFont(font);
    label.setStyleSheet("background: transparent; color:#111827; border:0px; padding:0px;");
    // Its size hint, not adjustSize: a label without a parent is a window, which adjustSize holds
    // to two thirds of the screen, and a large signature would lose its end.
    label.ensurePolished();
    label.resize(label.sizeHint());
    const QSize size(std::max(1, label.width() + 8), std::max(1, label.height() + 8));
    return render_to_png(label, size, false, "_firma_zelkora.png", scale);
}

} // namespace overlay
