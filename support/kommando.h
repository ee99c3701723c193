// TKommandoZeile: the command-line object. It joins the words of the
// environment variable named after the program file with the program's
// arguments into one normalised line and answers option tests and values.
// Init, FirstPath, GetString and AddParam have a DOS form and a Linux form.
#ifndef ZERKON_SUPPORT_KOMMANDO_H_
#define ZERKON_SUPPORT_KOMMANDO_H_

#include <stdint.h>

#include "support/short_string.h"

struct TKommandoZeile {
  ShortString* ParamS = nullptr;  // the normalised line
  uint8_t ParamCount = 0;         // words
  uint8_t StringCount = 0;        // plain words (not options)
  bool UpCaseValues = false;

  // Builds the line from the environment variable and the arguments; ends
  // the program in the hidden mode.
  void Init();
  // True when some word begins with "-" + Name ("-" after it: false; "+"
  // after it: true).
  bool HasOption(const ShortString& name) const;
  // The value of '-Name=value' or '-Name:value'; "" when there is none.
  ShortString GetOptionString(const ShortString& name) const;
  // The start path named on the command line; "" when there is none.
  ShortString FirstPath() const;
  // True when FirstPath is not empty.
  bool HasDrives() const;
  // The I-th blank-separated word (from 1); "" beyond the last.
  ShortString GetParam(uint8_t i) const;
  // The I-th plain word (from 1); "" beyond the last.
  ShortString GetString(uint8_t i) const;
  // Frees the line; no method may be called afterwards.
  void Done();
  // UpCaseValues := Flag.
  void SetUpCase(bool flag);
  // True when some word begins with W.
  bool HasWord(const ShortString& w) const;
  // Adds "-" + Name when the option is not there yet.
  void AddOption(const ShortString& name);
  // Adds the word W.
  void AddParam(const ShortString& w);
  // The numeric value of an option; 0 when absent or unreadable.
  double GetOptionReal(const ShortString& name) const;
  // GetOptionReal truncated towards zero.
  int32_t GetOptionInt(const ShortString& name) const;
};
typedef TKommandoZeile* PKommandoZeile;

// The text mode asked for by the options "25", "50", "43", "MONO", "HERC",
// "VMode".
uint16_t GetVideoMode();
// Prints the command line's words and counts (a developer aid).
void SelfTest(bool up_case);

#endif  // ZERKON_SUPPORT_KOMMANDO_H_
