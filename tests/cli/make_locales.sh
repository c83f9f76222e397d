#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the locales the tests of mail2ren's messages run under, into FOLDER
# (used through LOCPATH), so that none need be installed on the machine.
# Needs the locale sources of the locales package.
# Usage: make_locales.sh FOLDER
set -eu
out=$1
mkdir -p "$out"
for locale in ja_JP.UTF-8:ja_JP:UTF-8 ja_JP.EUC-JP:ja_JP:EUC-JP ja_JP.SJIS:ja_JP:SHIFT_JIS \
  en_US.UTF-8:en_US:UTF-8; do
  name=${locale%%:*}
  rest=${locale#*:}
  localedef --no-warnings=ascii -i "${rest%%:*}" -f "${rest#*:}" "$out/$name"
done
touch "$out/made"
