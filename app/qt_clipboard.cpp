#include "app/qt_clipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <array>
#include <string_view>

#include "platform/qt_text.h"

namespace kv::app {

namespace {

QClipboard* board() {
  // Only a GUI application has a clipboard.
  return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::clipboard()
                                                                      : nullptr;
}

// Platforms whose clipboard signals every change, other programs' too. Wayland tells only
// the focused window, so a watch there reads each time.
constexpr std::array<std::string_view, 2> kSignallingPlatforms = {"xcb", "offscreen"};

bool platformSignalsChanges() {
  const QByteArray name = QGuiApplication::platformName().toUtf8();
  const std::string_view platform(name.constData(), static_cast<std::size_t>(name.size()));
  for (std::string_view p : kSignallingPlatforms)
    if (p == platform) return true;
  return false;
}

}  // namespace

QtClipboard::QtClipboard() {
  QClipboard* b = board();
  if (!b || !platformSignalsChanges()) return;
  signalled_ = true;
  changed_ = QObject::connect(b, &QClipboard::dataChanged, [this] { ++changes_; });
}

QtClipboard::~QtClipboard() {
  QObject::disconnect(changed_);
}

bool QtClipboard::hasText() const {
  const QMimeData* data = board() ? board()->mimeData() : nullptr;
  return data && data->hasText();
}

std::string QtClipboard::text() const {
  if (!board()) return {};
  return fromQt(board()->text());
}

// Own changes count at once, whenever the platform's signal comes.
void QtClipboard::setText(std::string_view text) {
  if (!board()) return;
  board()->setText(toQt(text));
  ++changes_;
}

void QtClipboard::clear() {
  if (!board()) return;
  board()->clear();
  ++changes_;
}

std::optional<std::uint64_t> QtClipboard::changeCount() const {
  if (!signalled_) return std::nullopt;
  return changes_;
}

}  // namespace kv::app
