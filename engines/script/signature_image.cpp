#include "engines/script/signature_image.h"

#include <string.h>

#include <new>

#include "engines/script/signature_db.h"
#include "support/console.h"
#include "support/text_file.h"

struct SigRecord {
  uint32_t key_at;   // offset of the key line in bytes_
  uint32_t name_at;  // offset of the decoded name in bytes_
  uint8_t key_len;
  uint8_t name_len;
  uint8_t left_len;  // length of the key's part before "//" (0: none)
  uint8_t decodes;   // the name line decodes
  uint16_t gram;     // hash of the left part's first bytes (see GramOf)
};

namespace {

// The partial match of a "wsm" record with key line KeyLine and name R
// against Key: appends to *N what the record contributes.
void PartialMatch(const ShortString& key_line, const ShortString& r,
                  const ShortString& key, ShortString* n) {
  int p = Pos("//", key_line);
  if (p == 0) p = key_line.size() > 253 ? 255 : 0;
  if (p <= 1) return;  // no left part
  ShortString left = Copy(key_line, 1, p - 1);
  ShortString right = Copy(key_line, p, 255);
  int q = Pos(left, key);
  if (q < 1 || q > p) return;
  if (Pos("Kalamar", *n) > 0 || Pos("modified", *n) > 0) return;
  ShortString add;
  if (Pos(right, key) >= 2) {
    add = r;
  } else if (p > 15) {
    add = r + " (modified)";
  } else {
    return;  // nothing appended, and no "+" either
  }
  if (!n->empty()) *n += "+";
  *n += add;
}

// The length of the left part that PartialMatch takes from KeyLine.
uint8_t LeftLength(const ShortString& key_line) {
  int p = Pos("//", key_line);
  if (p == 0) p = key_line.size() > 253 ? 255 : 0;
  return p <= 1 ? 0 : static_cast<uint8_t>(p - 1);
}

// A 12-bit hash of the (up to) three bytes at S: the filter of the partial
// matches. A left part can only occur in a key that holds its first bytes.
uint16_t GramOf(const uint8_t* s, int n) {
  uint32_t h = s[0];
  if (n >= 2) h = h * 31 + s[1];
  if (n >= 3) h = h * 31 + s[2];
  return static_cast<uint16_t>((h * 2654435761u) >> 20);
}

uint32_t HashText(const uint8_t* s, int n) {
  uint32_t h = 2166136261u;
  for (int i = 0; i < n; ++i) h = (h ^ s[i]) * 16777619u;
  return h;
}

}  // namespace

SigLookupEnd ReadSigRecords(const ShortString& path, bool wsm, const ShortString& key,
                            ShortString* name) {
  name->Clear();
  TextReader file;
  if (file.Open(path) != kIoOk) return SigLookupEnd::kNotOpened;
  ShortString line;
  file.ReadLine(&line);
  file.ReadLine(&line);
  if (Copy(line, 1, 27) != kSigDbVersion) return SigLookupEnd::kBadVersion;
  ShortString key_line, name_line, r;
  for (;;) {
    file.ReadLine(&key_line);
    file.ReadLine(&name_line);
    if (!DecodeNameLine(name_line, &r)) return SigLookupEnd::kBadRecord;
    if (wsm) PartialMatch(key_line, r, key, name);
    bool exact = key_line == key;
    if (exact) *name = r;
    if (exact || file.Eof()) break;
  }
  if (file.Close() != kIoOk) ConWriteLn("GetVirusName: Close Error on " + path);
  return SigLookupEnd::kDone;
}

void SigFileImage::Free() {
  delete[] records_;
  delete[] bytes_;
  delete[] index_;
  records_ = nullptr;
  bytes_ = nullptr;
  index_ = nullptr;
  count_ = 0;
  record_room_ = byte_room_ = used_ = 0;
  index_mask_ = 0;
  loaded_ = false;
  no_room_ = false;
}

SigFileImage::LoadResult SigFileImage::NoRoom(const ShortString& path, const FileIdentity& id) {
  Free();
  path_ = path;
  id_ = id;
  no_room_ = true;
  return kNoMemory;
}

bool SigFileImage::Grow(uint32_t records, uint32_t bytes) {
  if (records > record_room_) {
    uint32_t room = record_room_ ? record_room_ * 2 : 256;
    while (room < records) room *= 2;
    SigRecord* r = new (std::nothrow) SigRecord[room];
    if (!r) return false;
    if (count_) memcpy(r, records_, sizeof(SigRecord) * static_cast<uint32_t>(count_));
    delete[] records_;
    records_ = r;
    record_room_ = room;
  }
  if (bytes > byte_room_) {
    uint32_t room = byte_room_ ? byte_room_ * 2 : 16384;
    while (room < bytes) room *= 2;
    uint8_t* b = new (std::nothrow) uint8_t[room];
    if (!b) return false;
    if (used_) memcpy(b, bytes_, used_);
    delete[] bytes_;
    bytes_ = b;
    byte_room_ = room;
  }
  return true;
}

SigFileImage::LoadResult SigFileImage::Load(const ShortString& path, const FileIdentity& id) {
  Free();
  TextReader file;
  if (file.Open(path) != kIoOk) return kNotOpened;
  ShortString line;
  file.ReadLine(&line);
  file.ReadLine(&line);
  version_ok_ = Copy(line, 1, 27) == kSigDbVersion;
  first_bad_ = -1;
  // The records as the reading lookup meets them: a key line and a name line
  // each time round, until the text ends after a name line.
  ShortString key_line, name_line, r;
  while (version_ok_) {
    file.ReadLine(&key_line);
    file.ReadLine(&name_line);
    bool decodes = DecodeNameLine(name_line, &r);
    if (!Grow(static_cast<uint32_t>(count_) + 1, used_ + 512)) return NoRoom(path, id);
    SigRecord& rec = records_[count_];
    rec.key_at = used_;
    rec.key_len = static_cast<uint8_t>(key_line.size());
    memcpy(bytes_ + used_, key_line.data(), key_line.size());
    used_ += key_line.size();
    rec.name_at = used_;
    rec.name_len = decodes ? static_cast<uint8_t>(r.size()) : 0;
    if (decodes) memcpy(bytes_ + used_, r.data(), r.size());
    used_ += rec.name_len;
    rec.decodes = decodes;
    rec.left_len = LeftLength(key_line);
    rec.gram = rec.left_len ? GramOf(bytes_ + rec.key_at, rec.left_len) : 0;
    if (!decodes && first_bad_ < 0) first_bad_ = count_;
    ++count_;
    // A record that does not decode ends every lookup that reaches it.
    if (!decodes || file.Eof()) break;
  }
  if (first_bad_ < 0) first_bad_ = count_;
  // The index of the first record of each key.
  uint32_t slots = 16;
  while (slots < static_cast<uint32_t>(count_) * 2) slots *= 2;
  index_ = new (std::nothrow) int32_t[slots];
  if (!index_) return NoRoom(path, id);
  index_mask_ = slots - 1;
  for (uint32_t i = 0; i < slots; ++i) index_[i] = -1;
  for (int32_t i = 0; i < count_; ++i) {
    const SigRecord& rec = records_[i];
    uint32_t s = HashText(bytes_ + rec.key_at, rec.key_len) & index_mask_;
    for (;; s = (s + 1) & index_mask_) {
      int32_t at = index_[s];
      if (at < 0) {
        index_[s] = i;
        break;
      }
      const SigRecord& o = records_[at];
      if (o.key_len == rec.key_len && memcmp(bytes_ + o.key_at, bytes_ + rec.key_at, rec.key_len) == 0)
        break;  // the earlier record answers for this key
    }
  }
  path_ = path;
  id_ = id;
  loaded_ = true;
  return kLoaded;
}

ShortString SigFileImage::KeyOf(int32_t i) const {
  return ShortString(reinterpret_cast<const char*>(bytes_ + records_[i].key_at), records_[i].key_len);
}

ShortString SigFileImage::NameOf(int32_t i) const {
  return ShortString(reinterpret_cast<const char*>(bytes_ + records_[i].name_at), records_[i].name_len);
}

int32_t SigFileImage::FindExact(const ShortString& key) const {
  const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
  uint32_t s = HashText(k, key.size()) & index_mask_;
  for (;; s = (s + 1) & index_mask_) {
    int32_t at = index_[s];
    if (at < 0) return count_;
    const SigRecord& r = records_[at];
    if (r.key_len == key.size() && memcmp(bytes_ + r.key_at, k, r.key_len) == 0) return at;
  }
}

SigLookupEnd SigFileImage::Lookup(bool wsm, const ShortString& key, ShortString* name) const {
  name->Clear();
  if (!version_ok_) return SigLookupEnd::kBadVersion;
  int32_t exact = FindExact(key);
  // The records a reading meets: up to the exact match, or all of them.
  int32_t last = exact < count_ ? exact : count_ - 1;
  if (first_bad_ <= last) {
    // The reading stops at the broken record; its partial matches before it
    // are never returned.
    return SigLookupEnd::kBadRecord;
  }
  if (wsm) {
    // The grams of the key, so that most records are passed over at once.
    uint8_t grams[4096 / 8];
    memset(grams, 0, sizeof(grams));
    const uint8_t* k = reinterpret_cast<const uint8_t*>(key.data());
    for (int i = 0; i < key.size(); ++i) {
      for (int n = 1; n <= 3 && i + n <= key.size(); ++n) {
        uint16_t g = GramOf(k + i, n);
        grams[g >> 3] = static_cast<uint8_t>(grams[g >> 3] | (1 << (g & 7)));
      }
    }
    for (int32_t i = 0; i < last + 1 && i < count_; ++i) {
      const SigRecord& r = records_[i];
      if (r.left_len == 0 || r.left_len > key.size()) continue;
      if (!(grams[r.gram >> 3] & (1 << (r.gram & 7)))) continue;
      PartialMatch(KeyOf(i), NameOf(i), key, name);
    }
  }
  if (exact < count_) *name = NameOf(exact);
  return SigLookupEnd::kDone;
}
