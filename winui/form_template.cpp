// SPDX-License-Identifier: MIT
#include "winui/form_template.h"

#include <cstring>

SIZE DesignedClientSize(HWND form, int templateId) {
  HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(templateId), MAKEINTRESOURCEW(5));
  const auto* header = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, found)));
  // cx and cy of the DLGTEMPLATEEX header, in dialog units.
  short size[2];
  std::memcpy(size, header + 22, sizeof size);
  RECT designed{0, 0, size[0], size[1]};
  MapDialogRect(form, &designed);
  return {designed.right, designed.bottom};
}
