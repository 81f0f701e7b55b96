#include "window_icon.h"

#include <QIconEngine>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>

namespace velmora {
namespace {

class DecodeOnDemandEngine final : public QIconEngine {
 public:
  explicit DecodeOnDemandEngine(const QString& file) : file_(file) {
    // Only the header: the size the file offers.
    full_size_ = QImageReader(file_).size();
  }

  QIconEngine* clone() const override { return new DecodeOnDemandEngine(*this); }

  QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override {
    if (!full_size_.isValid()) return {};
    return {full_size_};
  }

  QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
    return full_size_.isValid() ? full_size_.scaled(size, Qt::KeepAspectRatio).boundedTo(full_size_)
                                : QSize();
  }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    QImageReader reader(file_);
    const QSize wanted = actualSize(size, mode, state);
    if (wanted.isValid() && wanted != full_size_) reader.setScaledSize(wanted);
    return QPixmap::fromImage(reader.read());
  }

  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    painter->drawPixmap(rect, pixmap(rect.size(), mode, state));
  }

  QString key() const override { return QStringLiteral("velmora-decode-on-demand"); }
  bool isNull() override { return !full_size_.isValid(); }

 private:
  QString file_;
  QSize full_size_;
};

}  // namespace

QIcon IconDecodedOnDemand(const QString& file) { return QIcon(new DecodeOnDemandEngine(file)); }

}  // namespace velmora
