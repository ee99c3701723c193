// A signature file held in memory: every record exactly as a reading of the
// file from its start meets it, with an index of the record keys, so that a
// lookup answers what reading the file anew answers without reading it.
#ifndef ZERKON_ENGINES_SCRIPT_SIGNATURE_IMAGE_H_
#define ZERKON_ENGINES_SCRIPT_SIGNATURE_IMAGE_H_

#include <stdint.h>

#include "platform/platform.h"
#include "support/short_string.h"

// How a lookup in a signature file ended.
enum class SigLookupEnd : uint8_t {
  kDone,        // the name (possibly "") is the answer
  kNotOpened,   // the file cannot be opened: the answer is ""
  kBadVersion,  // line 2 does not begin with the DB version text
  kBadRecord,   // a name line that does not decode was met first
};

// The lookup of Key in the file Path by reading it from its start: *Name
// receives what the records give (exact match, or for a "wsm" file the
// partial matches met before it). This is the reference form.
SigLookupEnd ReadSigRecords(const ShortString& path, bool wsm, const ShortString& key,
                            ShortString* name);

struct SigRecord;

class SigFileImage {
 public:
  SigFileImage() {}
  ~SigFileImage() { Free(); }
  SigFileImage(const SigFileImage&) = delete;
  SigFileImage& operator=(const SigFileImage&) = delete;

  enum LoadResult : uint8_t { kLoaded, kNotOpened, kNoMemory };
  // Reads the file Path, whose identity is Id, into memory; kNotOpened when
  // it cannot be opened, kNoMemory when memory runs out (the image is then
  // empty either way).
  LoadResult Load(const ShortString& path, const FileIdentity& id);
  // True when the image holds the file Path as it is with identity Id.
  bool Holds(const ShortString& path, const FileIdentity& id) const {
    return loaded_ && path_ == path && id_ == id;
  }
  // True when memory ran out for the file Path as it is with identity Id
  // (reading it again would run out again).
  bool NoRoomFor(const ShortString& path, const FileIdentity& id) const {
    return no_room_ && path_ == path && id_ == id;
  }
  // The same answer as ReadSigRecords on the file the image was read from.
  SigLookupEnd Lookup(bool wsm, const ShortString& key, ShortString* name) const;
  void Free();

 private:
  ShortString KeyOf(int32_t i) const;
  ShortString NameOf(int32_t i) const;
  // The first record whose key line equals Key; count_ when there is none.
  int32_t FindExact(const ShortString& key) const;
  bool Grow(uint32_t records, uint32_t bytes);
  // Frees what was read and remembers that Path with Id did not fit.
  LoadResult NoRoom(const ShortString& path, const FileIdentity& id);

  bool loaded_ = false;
  bool no_room_ = false;
  ShortString path_;
  FileIdentity id_;
  bool version_ok_ = false;
  SigRecord* records_ = nullptr;
  int32_t count_ = 0;
  uint32_t record_room_ = 0;
  uint8_t* bytes_ = nullptr;  // key and name texts
  uint32_t used_ = 0;
  uint32_t byte_room_ = 0;
  int32_t first_bad_ = 0;     // the first record that does not decode, or count_
  int32_t* index_ = nullptr;  // open addressing: record numbers, -1 free
  uint32_t index_mask_ = 0;
};

#endif  // ZERKON_ENGINES_SCRIPT_SIGNATURE_IMAGE_H_
