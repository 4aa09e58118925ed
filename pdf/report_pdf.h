#pragma once
// The reports' PDF file: the printer surface's PDF entry draws its lines into it. Each line is
// set in the font of its face, and a character that font lacks in the first font of the system
// that has it (the system ranks them for the face); a character that no font has refuses the
// document with a message naming it, and no file is made. The document goes to a temporary
// file that takes the target's place only when it is complete.
#include <memory>

#include "platform/fonts.h"
#include "platform/page_document.h"

namespace kelvara::pdf {

// Opens documents whose fonts the finder finds.
PageDocumentOpener report_pdf_opener(std::shared_ptr<FontFinder> fonts);

}  // namespace kelvara::pdf
