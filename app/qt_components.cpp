#include "app/qt_components.h"

#include <QAction>
#include <QVariant>
#include <QWidget>
#include <array>
#include <string>

#include "app/dispatch/components.h"
#include "platform/cp1251.h"
#include "platform/handle_table.h"

namespace kv::app {
namespace {

// The properties that hold what a control shows, in the order they are tried: labels,
// buttons, line edits and actions have a text, the text editors a plain text, group boxes a
// title, windows a window title.
constexpr std::array<const char*, 4> kTextProperties{"text", "plainText", "title", "windowTitle"};

class QtComponent final : public QObject, public ScriptComponent {
 public:
  explicit QtComponent(QObject* target) : QObject(target), target_(target) {}

  std::string name() const override {
    return cp1251::fromUtf16(target_->objectName().toStdU16String());
  }
  bool isControl() const override { return target_->isWidgetType(); }
  std::string text() const override {
    if (!isControl()) return {};
    const char* property = textProperty();
    return property ? cp1251::fromUtf16(target_->property(property).toString().toStdU16String())
                    : std::string();
  }
  void setText(std::string_view text) override {
    if (const char* property = isControl() ? textProperty() : nullptr)
      target_->setProperty(property, QString::fromStdU16String(cp1251::toUtf16(text)));
  }

 private:
  const char* textProperty() const {
    for (const char* p : kTextProperties)
      if (target_->metaObject()->indexOfProperty(p) >= 0) return p;
    return nullptr;
  }

  QObject* target_;  // the parent: it outlives this wrapper
};

bool isComponent(const QObject& o) {
  return !o.objectName().isEmpty() && !o.objectName().startsWith(QLatin1String("qt_")) &&
         dynamic_cast<const QtComponent*>(&o) == nullptr;
}

}  // namespace

std::int32_t findWindowComponent(QObject& root, std::string_view name) {
  if (name.empty()) return 0;
  const std::string wanted = cp1251::upper(name);
  for (QObject* o : root.findChildren<QObject*>()) {
    if (!isComponent(*o) ||
        cp1251::upper(cp1251::fromUtf16(o->objectName().toStdU16String())) != wanted)
      continue;
    QtComponent* wrapper = nullptr;
    for (QObject* child : o->children())
      if ((wrapper = dynamic_cast<QtComponent*>(child))) break;
    if (!wrapper) wrapper = new QtComponent(o);  // owned by o
    HandleTable& table = HandleTable::instance();
    const HandleTable::Id id = table.idOf(wrapper);
    return id ? id : table.addBorrowed(wrapper);
  }
  return 0;
}

}  // namespace kv::app
