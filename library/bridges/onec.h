// The 1C:Enterprise bridge: connecting to the 7.7 and 8 applications and the 8 COM connector,
// creating 7.7 objects, and reading a 7.7 configuration's metadata into line lists. Every
// call goes through the late-binding channel (engine/runtime/values/dispatch.h) by member name.
//
//   Variant app = ConnectTo_1Cv7("", "/DC:\\Base", "");   // running instance, or a new one
//   kv::LineList docs;
//   int n = Get_TypeDocs_to_List_1Cv7(app, &docs);        // one identifier a line
//   DisconnectFrom_1Cv7(app);                             // app is empty again
//
// A handle is a script value; an empty one means no connection and gives the routine's
// neutral result without a call (a Null handle counts as linked and fails at its first
// call). A list of nullptr is no list: the routine does nothing and gives 0. Whatever 1C
// answers is outside input: a count or value that does not convert raises the engine's
// conversion error, a non-object where an object is due raises "Invalid variant type
// conversion", and 1C's own errors arrive as "OLE error %08X: <member>". An error ends the
// routine; lines added before it stay. Texts are CP1251.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/runtime/values/variant.h"
#include "platform/line_list.h"

namespace kv::lib {

using OneCHandle = engine::Variant;

// ---- connections and objects

// The running instance of the ProgID (default "V77.Application") as it is, or a new one
// initialised with its RMTrade value and the two texts. An instance whose Initialize answers
// false is released and the result is empty. All three texts are blank-trimmed.
engine::Variant ConnectTo_1Cv7(std::string_view Name_1C_ole, std::string_view InitLine,
                               std::string_view EmptyString);
// The three release the caller's reference: true when the handle was not empty; the handle
// is empty afterwards. Nothing is called on the object.
bool DisconnectFrom_1Cv7(engine::Variant& handle1C);
bool DestroyObject_1Cv7(engine::Variant& handleObject);
bool DisconnectFrom_1Cv8(engine::Variant& handle1C);
// The window whose caption begins with sCaption_1C (blank-trimmed; '' means
// "1С:Предприятие"), shown; 0 when none matched.
std::uint32_t FindAndShow_1Cv7(std::string_view sCaption_1C);
// The application's CreateObject(NameObj); empty for an empty handle.
engine::Variant CreateObject_1Cv7(const OneCHandle& handle1C, std::string_view NameObj);
// A new 8 application (default "V8.Application") connected with InitLine and made visible
// or not; empty when Connect answers false (the instance is then released).
engine::Variant ConnectTo_1Cv8(std::string_view Name_1C_ole, std::string_view InitLine,
                               bool Visible);
// A new COM connector (default "v8.COMConnector") after its Connect(InitLine); the result is
// the connector, not the connection Connect answers.
engine::Variant ConnectTo_1Cv8_COM(std::string_view Name_1C_ole, std::string_view InitLine);

// ---- the 7.7 configuration's metadata. Identifiers are trimmed (codes up to 32) unless
// said otherwise; a blank one gives the neutral result. List routines empty the list first
// and give its line count.

// The 50 configuration properties, one "name=value" line each, in their fixed order.
int GetProperty_1Cv7(const OneCHandle& handle1C, kv::LineList* ListProp, bool YesUpCaseNameProp);

int Get_Count_TypeDocs_1Cv7(const OneCHandle& handle1C);
int Get_Count_SbCnts_1Cv7(const OneCHandle& handle1C);
int Get_Count_Regs_1Cv7(const OneCHandle& handle1C);
int Get_Count_Consts_1Cv7(const OneCHandle& handle1C);
int Get_CountAttrCommonOfDocs_1Cv7(const OneCHandle& handle1C);
int Get_CountAttrHeadOfDoc_1Cv7(const OneCHandle& handle1C, std::string_view idDoc);
int Get_CountAttrTableOfDoc_1Cv7(const OneCHandle& handle1C, std::string_view idDoc);
// Header, common and table-part counts added; the common count alone for a blank idDoc.
int Get_CountAttrOfDoc_1Cv7(const OneCHandle& handle1C, std::string_view idDoc);
int Get_CountAttrOfSbcnt_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt);
int Get_CountAttrOfReg_1Cv7(const OneCHandle& handle1C, std::string_view idReg);
int Get_CountResOfReg_1Cv7(const OneCHandle& handle1C, std::string_view idReg);
int Get_CountMeasureOfReg_1Cv7(const OneCHandle& handle1C, std::string_view idReg);

int Get_TypeDocs_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List);
int Get_SbCnts_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List);
int Get_Consts_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List);
int Get_AttrCommonOfDocs_to_List_1Cv7(const OneCHandle& handle1C, kv::LineList* List);
int Get_AttrHeadOfDoc_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idDoc,
                                   kv::LineList* List);
int Get_AttrTableOfDoc_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idDoc,
                                    kv::LineList* List);
// The common, then the header, then the table-part attributes.
int Get_AttrOfDoc_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idDoc,
                               kv::LineList* List);
int Get_AttrOfSbcnt_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt,
                                 kv::LineList* List);
int Get_AttrOfReg_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idReg,
                               kv::LineList* List);
int Get_ResOfReg_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idReg,
                              kv::LineList* List);
int Get_MeasureOfReg_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idReg,
                                  kv::LineList* List);
// NrMode 0 or less: every register; 1: balance registers ("Остатки"); 2: turnover registers
// ("Обороты"); any other: none.
int Get_Regs_to_List_1Cv7(const OneCHandle& handle1C, int NrMode, kv::LineList* List);

// A catalogue's and a catalogue attribute's description as name=value lines, only when
// the configuration has them (Выбран()); names with an empty value get no line. The
// identifiers are blank-trimmed.
int Get_InfoSbcnt_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt,
                               kv::LineList* List);
int Get_InfoAttrOfSbcnt_to_List_1Cv7(const OneCHandle& handle1C, std::string_view idSbcnt,
                                     std::string_view idAttr, kv::LineList* List);

}  // namespace kv::lib
