; SPDX-License-Identifier: MIT
; The Windows installer: both programs, the help document, the license and
; the README, a Start-menu shortcut, and an uninstaller in Add/Remove
; Programs, and mail2ren's folder on the user's PATH where wanted. Built by
; makensis with -DVERSION, -DWINDOWS_VERSION (its four numbers), -DBUILD
; (the Windows build tree), -DSOURCE (the sources) and -DOUTFILE.
Unicode true
; A 64-bit installer for 64-bit programs: the registry and Program Files
; it sees are the 64-bit ones.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "StrFunc.nsh"
!include "WinMessages.nsh"
${StrStr}
${UnStrRep}

!define PRODUCT "Queltaにラブレター"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\QueltaLetter"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\QueltaLetter"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

; The uninstaller is written from the installer and carries the same
; version information: it says what both are.
VIProductVersion "${WINDOWS_VERSION}"
VIFileVersion "${WINDOWS_VERSION}"
VIAddVersionKey /LANG=1041 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1041 "FileDescription" "${PRODUCT} のインストーラー・アンインストーラー"
VIAddVersionKey /LANG=1041 "FileVersion" "${WINDOWS_VERSION}"
VIAddVersionKey /LANG=1041 "ProductVersion" "${WINDOWS_VERSION}"
VIAddVersionKey /LANG=1041 "CompanyName" "The quelta-letter authors"
VIAddVersionKey /LANG=1041 "LegalCopyright" "Copyright (c) 2026 The quelta-letter authors, MIT License"

!include "${SOURCE}/installer/fit_text.nsh"

!define MUI_ABORTWARNING
!define MUI_COMPONENTSPAGE_SMALLDESC
!insertmacro MUI_PAGE_LICENSE "${SOURCE}/LICENSE"
!insertmacro MUI_PAGE_COMPONENTS
; Next says "インストール(I)" on this page.
!define MUI_PAGE_CUSTOMFUNCTION_SHOW FitNextButton
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
; Full-width, as every other text: the language file's half-width kana
; were only there to fit the button.
UninstallButtonText "アンインストール(&U)"
!define MUI_PAGE_CUSTOMFUNCTION_SHOW un.FitConfirmPage
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Japanese"

; The uninstaller's Next says "アンインストール(U)"; the label before the
; folder, "アンインストール元:" (1029), pushes the folder's box (1000) along.
Function un.FitConfirmPage
  Call un.FitNextButton
  Push 1029
  Push 1000
  Call un.FitLabel
FunctionEnd

; The DLLs decoding needs, as the build found them.
!include "${BUILD}/dlls/dlls.nsh"

Section "${PRODUCT}" SecProgram
  SectionIn RO
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${BUILD}/installer/shipped/quelta-letter.exe"
  File "${BUILD}/winui/quelta-letter.RTF"
  File "${BUILD}/installer/shipped/mail2ren.exe"
  !insertmacro InstallDlls
  File "/oname=LICENSE.txt" "${SOURCE}/LICENSE"
  File "/oname=README.md" "${SOURCE}/README.md"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}.lnk" "$INSTDIR\quelta-letter.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "The quelta-letter authors"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\quelta-letter.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; cmd and PowerShell find mail2ren by name. On by default, so a silent
; install adds it too.
Section "mail2ren を PATH に追加" SecPath
  ReadRegStr $0 HKCU "Environment" "Path"
  ${StrStr} $1 ";$0;" ";$INSTDIR;"
  StrCmp $1 "" 0 done
  StrCmp $0 "" 0 +3
  StrCpy $0 "$INSTDIR"
  Goto write
  StrCpy $0 "$0;$INSTDIR"
  write:
  WriteRegExpandStr HKCU "Environment" "Path" "$0"
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "AddedToPath" 1
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  done:
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "二つのプログラムとヘルプ"
  !insertmacro MUI_DESCRIPTION_TEXT ${SecPath} "mail2ren をコマンドプロンプトから名前だけで使えるようにします"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

Section "Uninstall"
  SetShellVarContext all
  ReadRegDWORD $0 HKLM "${UNINSTALL_KEY}" "AddedToPath"
  StrCmp $0 1 0 pathDone
  ; The folder taken out of the list, the rest as the user has it.
  ReadRegStr $0 HKCU "Environment" "Path"
  ${UnStrRep} $0 ";$0;" ";$INSTDIR;" ";"
  StrCpy $0 $0 "" 1
  StrCpy $0 $0 -1
  StrCmp $0 "" 0 +3
  DeleteRegValue HKCU "Environment" "Path"
  Goto +2
  WriteRegExpandStr HKCU "Environment" "Path" "$0"
  SendMessage ${HWND_BROADCAST} ${WM_SETTINGCHANGE} 0 "STR:Environment" /TIMEOUT=5000
  pathDone:
  Delete "$SMPROGRAMS\${PRODUCT}.lnk"
  Delete "$INSTDIR\quelta-letter.exe"
  Delete "$INSTDIR\quelta-letter.RTF"
  Delete "$INSTDIR\mail2ren.exe"
  !insertmacro UninstallDlls
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\README.md"
  Delete "$INSTDIR\uninstall.exe"
  ; Only when empty: files the user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
