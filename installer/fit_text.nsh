; SPDX-License-Identifier: MIT
; Widens controls whose text the dialog font draws wider than the control.
; The pages are laid out for "ＭＳ Ｐゴシック"; where Windows has no such font
; (no Japanese supplemental fonts, or Wine) another stands in, and its
; wider text was cut ("インストール(I)", "アンインストール元:").

!include "WinMessages.nsh"

!define /ifndef DT_SINGLELINE 0x20
!define /ifndef DT_CALCRECT 0x400
!define /ifndef SWP_NOZORDER 0x4
!define /ifndef SWP_NOACTIVATE 0x10

; $R1 := pixels the text of control $R0 needs beyond its client width,
; with $R2 pixels of room kept (a button's frame); 0 when it fits.
!macro _FitText_Missing UN
Function ${UN}_FitText_Missing
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  System::Call 'user32::GetDC(p $R0) p.R3'
  SendMessage $R0 ${WM_GETFONT} 0 0 $R4
  System::Call 'gdi32::SelectObject(p R3, p R4) p.R4'
  System::Call 'user32::GetWindowTextW(p $R0, w .R5, i ${NSIS_MAX_STRLEN})'
  System::Call '*(i 0, i 0, i 0, i 0) p.R6'
  System::Call 'user32::DrawTextW(p R3, w R5, i -1, p R6, i ${DT_CALCRECT}|${DT_SINGLELINE})'
  System::Call '*$R6(i, i, i .R1, i)'
  System::Call 'user32::GetClientRect(p $R0, p R6)'
  System::Call '*$R6(i, i, i .R5, i)'
  System::Free $R6
  System::Call 'gdi32::SelectObject(p R3, p R4)'
  System::Call 'user32::ReleaseDC(p $R0, p R3)'
  IntOp $R1 $R1 + $R2
  IntOp $R1 $R1 - $R5
  IntCmp $R1 0 +2 0 +2
  StrCpy $R1 0
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
FunctionEnd
!macroend

; Moves control $R0 by $R1 pixels to the right and makes it $R2 pixels
; wider, in its parent's coordinates.
!macro _FitText_Move UN
Function ${UN}_FitText_Move
  Push $R3
  Push $R4
  Push $R5
  Push $R6
  Push $R7
  System::Call '*(i 0, i 0, i 0, i 0) p.R3'
  System::Call 'user32::GetWindowRect(p $R0, p R3)'
  System::Call 'user32::GetParent(p $R0) p.R4'
  System::Call 'user32::MapWindowPoints(p 0, p R4, p R3, i 2)'
  System::Call '*$R3(i .R4, i .R5, i .R6, i .R7)'
  System::Free $R3
  IntOp $R6 $R6 - $R4
  IntOp $R6 $R6 + $R2
  IntOp $R7 $R7 - $R5
  IntOp $R4 $R4 + $R1
  System::Call 'user32::SetWindowPos(p $R0, p 0, i R4, i R5, i R6, i R7, i ${SWP_NOZORDER}|${SWP_NOACTIVATE})'
  Pop $R7
  Pop $R6
  Pop $R5
  Pop $R4
  Pop $R3
FunctionEnd
!macroend

; The Next button made wide enough for its text, growing to the left, the
; Back button moved along.
!macro _FitText_NextButton UN
Function ${UN}FitNextButton
  Push $R0
  Push $R1
  Push $R2
  GetDlgItem $R0 $HWNDPARENT 1
  ; Room for the button's frame and focus rectangle on both sides.
  IntOp $R2 0 + 12
  Call ${UN}_FitText_Missing
  IntCmp $R1 0 done
  IntOp $R2 0 + $R1
  IntOp $R1 0 - $R1
  Call ${UN}_FitText_Move
  GetDlgItem $R0 $HWNDPARENT 3
  IntOp $R2 0 + 0
  Call ${UN}_FitText_Move
done:
  Pop $R2
  Pop $R1
  Pop $R0
FunctionEnd
!macroend

; The page's label ID made wide enough for its text, the control FOLLOWER
; to its right moved along and narrowed by as much.
!macro _FitText_Label UN
Function ${UN}FitLabel
  Exch $R8 ; follower
  Exch
  Exch $R9 ; label
  Push $R0
  Push $R1
  Push $R2
  FindWindow $R0 "#32770" "" $HWNDPARENT
  GetDlgItem $R0 $R0 $R9
  IntOp $R2 0 + 2
  Call ${UN}_FitText_Missing
  IntCmp $R1 0 done
  IntOp $R2 0 + $R1
  Push $R1
  IntOp $R1 0 + 0
  Call ${UN}_FitText_Move
  Pop $R1
  FindWindow $R0 "#32770" "" $HWNDPARENT
  GetDlgItem $R0 $R0 $R8
  IntOp $R2 0 - $R1
  Call ${UN}_FitText_Move
done:
  Pop $R2
  Pop $R1
  Pop $R0
  Pop $R9
  Pop $R8
FunctionEnd
!macroend

!insertmacro _FitText_Missing ""
!insertmacro _FitText_Move ""
!insertmacro _FitText_NextButton ""
!insertmacro _FitText_Missing "un."
!insertmacro _FitText_Move "un."
!insertmacro _FitText_NextButton "un."
!insertmacro _FitText_Label "un."
