/*
 * Builds the fuzz seeds: each of three font paths that HarfBuzz can open is cut down to a subset
 * holding nine characters, and that subset's bytes become one seed.
 */
#include "tests/fuzz/font_seeds.h"

#include <hb-subset.h>
#include <hb.h>

#include <fstream>
#include <iterator>

namespace kelvara::testing {

std::vector<std::string> font_seeds() {
  std::vector<std::string> seeds;
  for (const char* path : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                           "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf",
                           "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf"}) {
    hb_blob_t* blob = hb_blob_create_from_file_or_fail(path);
    // A font missing from this system gives no seed and is skipped.
    if (blob == nullptr) continue;
    hb_face_t* face = hb_face_create(blob, 0);
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    for (const char32_t c : {U'A', U'Ä', U'g', U' ', U'1', U'地', U'番', U'ｶ', U'ﾞ'}) {
      hb_set_add(hb_subset_input_unicode_set(input), c);
    }
    // When subsetting fails, this face adds nothing.
    if (hb_face_t* subset = hb_subset_or_fail(face, input)) {
      hb_blob_t* made = hb_face_reference_blob(subset);
      unsigned length = 0;
      const char* data = hb_blob_get_data(made, &length);
      // The string copies the bytes here, because `data` points into `made`, which is released on
      // the next line.
      seeds.emplace_back(data, length);
      hb_blob_destroy(made);
      hb_face_destroy(subset);
    }
    hb_subset_input_destroy(input);
    hb_face_destroy(face);
    hb_blob_destroy(blob);
  }
  return seeds;
}

}  // namespace kelvara::testing
