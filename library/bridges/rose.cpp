#include "library/bridges/rose.h"

#include <cstdint>
#include <span>
#include <string>
#include <system_error>

#include "engine/runtime/values/dispatch.h"
#include "engine/runtime/values/ole_registry.h"
#include "library/strings/str_basics.h"
#include "library/strings/variants.h"
#include "platform/file_io.h"

namespace kv::lib {

using engine::Variant;

namespace {

constexpr std::string_view kProgId = "Rose.Application";

// A handle counts as linked when it is not empty, as the spreadsheet bridge tests it.
bool linked(const Variant& handle) {
  return Variant_IsNotEmpty(handle);
}

// Every member is called as a method that returns a value; only Visible is put.
Variant call(const Variant& object, std::string_view member, std::span<Variant> args = {},
             engine::ByRefMask byRef = 0) {
  return engine::CallMember(object, member, engine::kDispatchMethod, args, byRef, true);
}

// A text argument: an OLE text passed by reference.
Variant callWithText(const Variant& object, std::string_view member, std::string_view text) {
  Variant args[] = {Variant::fromOleStr(text)};
  return call(object, member, args, 0b1);
}

void setVisible(const Variant& app, bool visible) {
  Variant args[] = {Variant(visible)};
  engine::CallMember(app, "Visible", engine::kDispatchPropertyPut, args, 0, false);
}

// Modifiable(on) on a model the server answered; an empty answer is no model.
void setModifiable(const Variant& model, bool on) {
  if (!linked(model)) return;
  Variant args[] = {Variant(on)};
  call(model, "Modifiable", args);
}

// The current model of a linked application; empty otherwise.
Variant currentModel(const Variant& app) {
  return linked(app) ? call(app, "CurrentModel") : Variant();
}

// A collection of the model or of one category: Member of the model for an empty
// identifier, else of the category the model finds by it.
Variant collectionOf(const Variant& app, std::string_view categoryId, std::string_view member) {
  if (!linked(app)) return Variant();
  const Variant model = currentModel(app);
  if (!linked(model)) return Variant();
  const std::string id = Trim(categoryId);
  if (id.empty()) return call(model, member);
  const Variant category = callWithText(model, "FindItemWithID", id);
  if (!linked(category)) return Variant();
  return call(category, member);
}

bool setReadOnly(const Variant& app, bool modifiable) {
  if (!linked(app)) return false;
  const Variant model = currentModel(app);
  if (!linked(model)) return false;
  setModifiable(model, modifiable);
  return true;
}

std::int32_t countOf(const Variant& collection) {
  return call(collection, "Count").toInt();
}

}  // namespace

Variant RRose_Open(bool YesVisible, std::string_view fn_Model, bool YesReadOnly) {
  Variant app = engine::CreateOleObject(kProgId);
  const std::string fn = Trim(fn_Model);
  if (kv::isRegularFile(fn)) {
    Variant args[] = {Variant::fromOleStr(fn), Variant(false)};
    setModifiable(call(app, "OpenRoseModel", args, 0b01), !YesReadOnly);
  }
  setVisible(app, YesVisible);
  return app;
}

void RRose_Close(const Variant& RRose) {
  if (!linked(RRose)) return;
  const Variant model = currentModel(RRose);
  if (linked(model)) call(model, "UnLoad");
  setVisible(RRose, false);
  call(RRose, "Exit");
}

Variant RRose_Model_Get(const Variant& RRose) {
  return currentModel(RRose);
}

Variant RRose_Model_Load(const Variant& RRose, std::string_view fn_Model, bool YesReadOnly) {
  if (!linked(RRose)) return Variant();
  const std::string fn = Trim(fn_Model);
  if (!kv::isRegularFile(fn)) return Variant();
  Variant model = callWithText(RRose, "OpenModel", fn);
  setModifiable(model, !YesReadOnly);
  return model;
}

bool RRose_Model_Set_ReadOnly(const Variant& RRose) {
  return setReadOnly(RRose, false);
}

bool RRose_Model_Reset_ReadOnly(const Variant& RRose) {
  return setReadOnly(RRose, true);
}

Variant RRose_Classes_List_Get(const Variant& RRose, std::string_view sIDRRoseCategory) {
  return collectionOf(RRose, sIDRRoseCategory, "GetAllClasses");
}

Variant RRose_Categories_List_Get(const Variant& RRose, std::string_view sIDRRoseCategory) {
  return collectionOf(RRose, sIDRRoseCategory, "GetAllCategories");
}

Variant RRose_Packages_List_Get(const Variant& RRose, std::string_view sIDRRoseCategory) {
  Variant packages = RRose_Categories_List_Get(RRose, sIDRRoseCategory);
  if (!linked(packages)) return packages;
  // Positions are 1-based; after a removal the item that moved into the position is looked
  // at next. A removal that does not lower the count ends the walk: the server kept the item,
  // and looking at it again would never end.
  std::int32_t i = 0;
  std::int32_t countBeforeRemoval = -1;
  for (;;) {
    const std::int32_t count = countOf(packages);
    if (countBeforeRemoval >= 0 && count >= countBeforeRemoval) break;
    countBeforeRemoval = -1;
    if (i >= count) break;
    ++i;
    Variant position[] = {Variant(i)};
    const Variant item = call(packages, "GetAt", position, 0b1);
    if (!linked(item) || !call(item, "TopLevel").toBool()) continue;
    Variant removed[] = {item};
    call(packages, "Remove", removed);
    countBeforeRemoval = count;
    --i;
  }
  return packages;
}

}  // namespace kv::lib
