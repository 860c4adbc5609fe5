/*
 * Finds a version byte's entry in kVersions, and reads or writes a header number through a
 * LayoutField's offset and width, lowest byte first.
 */
#include "dbase/dbf_format.h"

namespace dbf {

const VersionInfo* FindVersion(uint8_t version) {
  for (const VersionInfo& v : kVersions)
    if (v.version == version) return &v;
  return nullptr;
}

uint32_t GetUnsigned(const uint8_t* base, LayoutField f) {
  return ReadLittleEndian(base + f.offset, f.width);
}

void PutUnsigned(uint8_t* base, LayoutField f, uint32_t value) {
  WriteLittleEndian(base + f.offset, f.width, value);
}

}  // namespace dbf
