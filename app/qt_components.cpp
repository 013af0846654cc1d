#include "app/qt_components.h"

#include <QAction>
#include <QVariant>
#include <QWidget>
#include <array>
#include <string>

#include "app/dispatch/components.h"
#include "platform/cp1251.h"
#include "platform/handle_table.h"
#include "platform/qt_text.h"

namespace kv::app {
namespace {

// The properties that hold what a control shows, in the order they are tried: labels,
// buttons, line edits and actions have a text, the text editors a plain text, group boxes a
// title, windows a window title.
constexpr std::array<const char*, 4> kTextProperties{"text", "plainText", "title", "windowTitle"};

class QtComponent final : public QObject, public ScriptComponent {
 public:
  explicit QtComponent(QObject* target) : QObject(target), target_(target) {
    name = fromQt(target_->objectName());
  }

  bool isControl() const override { return target_->isWidgetType(); }
  std::string text() const override {
    if (!isControl()) return {};
    const char* property = textProperty();
    return property ? fromQt(target_->property(property).toString()) : std::string();
  }
  void setText(std::string_view text) override {
    if (const char* property = isControl() ? textProperty() : nullptr)
      target_->setProperty(property, toQt(text));
  }
  controls::Bounds bounds() const override {
    const QWidget* w = widget();
    if (!w) return {};
    const QRect g = w->geometry();
    return {g.x(), g.y(), g.width(), g.height()};
  }
  void setBounds(const controls::Bounds& b) override {
    if (QWidget* w = widget()) w->setGeometry(b.left, b.top, b.width, b.height);
  }
  bool visible() const override {
    const QWidget* w = widget();
    return w && !w->isHidden();
  }
  void setVisible(bool visible) override {
    if (QWidget* w = widget()) w->setVisible(visible);
  }
  bool enabled() const override {
    const QWidget* w = widget();
    return w && !w->testAttribute(Qt::WA_Disabled);
  }
  void setEnabled(bool enabled) override {
    if (QWidget* w = widget()) w->setEnabled(enabled);
  }

 private:
  QWidget* widget() const { return qobject_cast<QWidget*>(target_); }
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

// A form of its own: a window or dialog (not a pop-up such as a menu).
bool isOtherForm(const QObject& o) {
  if (!o.isWidgetType()) return false;
  const Qt::WindowType type = static_cast<const QWidget&>(o).windowType();
  return type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet || type == Qt::Drawer;
}

// Stops at the first object for which visit answers true.
bool walk(QObject& parent, const std::function<bool(QObject&)>& visit) {
  for (QObject* o : parent.children()) {
    if (isOtherForm(*o)) continue;
    if (isComponent(*o) && visit(*o)) return true;
    if (walk(*o, visit)) return true;
  }
  return false;
}

}  // namespace

void forEachWindowComponent(QObject& root, const std::function<void(QObject&)>& visit) {
  walk(root, [&visit](QObject& o) {
    visit(o);
    return false;
  });
}

std::int32_t findWindowComponent(QObject& root, std::string_view name) {
  if (name.empty()) return 0;
  const std::string wanted = cp1251::upper(name);
  QObject* found = nullptr;
  walk(root, [&](QObject& o) {
    if (cp1251::upper(fromQt(o.objectName())) != wanted) return false;
    found = &o;
    return true;
  });
  if (QObject* o = found) {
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
