// Small workbooks for the store's tests: zips built part by part, and a real picture.
#pragma once

#include <zip.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/file_io.h"

namespace kv::sheets::test {

using Parts = std::vector<std::pair<std::string, std::string>>;

// A zip of the parts, in order, deflated.
inline std::string zipOf(const Parts& parts, const std::string& scratchPath) {
  // Builds the archive in a scratch file rather than in memory; ZIP_TRUNCATE empties any archive
  // already at scratchPath, so one path can be reused from case to case, and an archive that
  // cannot be opened gives an empty string.
  int err = 0;
  zip_t* z = zip_open(scratchPath.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
  if (!z) return {};
  for (const auto& [name, content] : parts) {
    // With freep 0 libzip neither copies nor frees the buffer and reads it only at zip_close, so
    // each content string must outlive that call; the caller's parts do.
    zip_source_t* src = zip_source_buffer(z, content.data(), content.size(), 0);
    zip_file_add(z, name.c_str(), src, ZIP_FL_ENC_UTF_8);
  }
  // The entries are compressed and written only here; the finished file is then read back, and a
  // failed read yields an empty string.
  zip_close(z);
  return kv::readFileBytes(scratchPath).value_or("");
}

inline constexpr const char* kMainNs = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";
inline constexpr const char* kRelNs =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";

inline std::string sheetXml(const std::string& sheetData, const std::string& before = "",
                            const std::string& after = "") {
  // before lands ahead of sheetData and after behind it; a test passes mergeCells as after, since
  // a worksheet places that element after its cell data.
  return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet xmlns=\"") + kMainNs +
         "\" xmlns:r=\"" + kRelNs + "\">" + before + "<sheetData>" + sheetData + "</sheetData>" +
         after + "</worksheet>";
}

// A minimal workbook: one sheet "S" with the given sheet part and shared strings.
inline Parts minimalParts(const std::string& sheet,
                          const std::string& strings = "<si><t>один</t></si>") {
  // The relationship types share this prefix and differ only in the trailing word: officeDocument,
  // worksheet or sharedStrings.
  const std::string rels =
      std::string("http://schemas.openxmlformats.org/officeDocument/2006/relationships/");
  // The chain runs from _rels/.rels to xl/workbook.xml, whose sheet rId1 resolves through
  // workbook.xml.rels to worksheets/sheet1.xml. Tests address entries by position, so [1] must
  // stay the workbook part, and the default strings give exactly one shared string, at index 0.
  return {
      {"_rels/.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rels +
           "officeDocument\" Target=\"xl/workbook.xml\"/>"
           "</Relationships>"},
      {"xl/workbook.xml",
       std::string("<workbook xmlns=\"") + kMainNs + "\" xmlns:r=\"" + kRelNs +
           "\"><sheets><sheet name=\"S\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
      {"xl/_rels/workbook.xml.rels",
       "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
       "<Relationship Id=\"rId1\" Type=\"" +
           rels +
           "worksheet\" Target=\"worksheets/sheet1.xml\"/>"
           "<Relationship Id=\"rId2\" Type=\"" +
           rels +
           "sharedStrings\" Target=\"sharedStrings.xml\"/>"
           "</Relationships>"},
      {"xl/worksheets/sheet1.xml", sheet},
      {"xl/sharedStrings.xml", std::string("<sst xmlns=\"") + kMainNs + "\">" + strings + "</sst>"},
  };
}

// A real 2 x 1 PNG (red, blue) that image readers decode.
inline std::string tinyPng() {
  static const unsigned char kBytes[] = {
      0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
      0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
      0x00, 0x7B, 0x40, 0xE8, 0xDD, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x44, 0x41, 0x54, 0x78,
      0xDA, 0x63, 0xF8, 0xCF, 0x00, 0x04, 0xFF, 0x01, 0x07, 0x00, 0x01, 0xFF, 0x3D, 0x7D,
      0x8C, 0x49, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
  // The length is passed explicitly because the bytes contain zeros, which would end a string
  // built from a bare char pointer.
  return std::string(reinterpret_cast<const char*>(kBytes), sizeof kBytes);
}

}  // namespace kv::sheets::test
