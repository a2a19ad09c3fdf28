// The drawn icons' letters as pictures: each one's coverage of the 16 x 16 icon, white over the
// icon's box. Kept as data so that drawing an icon loads no font face.
#pragma once

namespace platform {

struct IconLetter {
  char letter;
  // Where the letter's covered rectangle lies in the icon; its coverage (0-255) is `width` x
  // `height` bytes, row by row, from `offset` in kIconLetterCoverage.
  unsigned char left, top, width, height;
  int offset;
};

extern const IconLetter kIconLetters[];
extern const int kIconLetterCount;
extern const unsigned char kIconLetterCoverage[];

} // namespace platform
