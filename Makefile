# SPDX-License-Identifier: MIT
# The two commands of the README (make run, make test), GNU standard targets
# (all, check, install, clean) and a few helpers.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
BUILD_TYPE ?= RelWithDebInfo
# Warnings are errors in the project's own builds, not in a packager's.
WERROR ?= ON
FUZZ_SECONDS ?= 60

# Inside a Debian package build (dpkg-buildpackage sets DEB_RULES_REQUIRES_ROOT)
# nothing is installed on the machine, files go under /usr, and "test" runs
# the plain tests only.
ifdef DEB_RULES_REQUIRES_ROOT
PREFIX = /usr
WERROR = OFF
PACKAGE_BUILD = yes
endif

CMAKE_FLAGS = -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DCMAKE_INSTALL_PREFIX=$(PREFIX) \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)

.PHONY: all deps run test check sanitize tsan fuzz deb bench screenshots convert-examples \
  windows check-windows install clean

# Builds the programs and the tests; installs nothing on the machine.
all:
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS)

deps:
	scripts/install-deps

# Starts the desktop program.
run: deps
	$(MAKE) all
	$(BUILD)/ui/quelta-letter

# Converts the sample mails into one import text file, without windows.
convert-examples: all
	$(BUILD)/cli/mail2ren -o $(BUILD)/examples.ren examples/*.wml
	@echo "Wrote $(BUILD)/examples.ren"

ifdef PACKAGE_BUILD
test: check
else
# Every test, then the Windows build's under Wine, then again under
# AddressSanitizer and UndefinedBehaviorSanitizer, then each fuzz target for
# FUZZ_SECONDS, then the Debian package with lintian.
test: deps
	$(MAKE) check
	$(MAKE) check-windows
	$(MAKE) sanitize
	$(MAKE) fuzz
	DEB_BUILD_OPTIONS=nocheck $(MAKE) deb
endif

check: all
	cd $(BUILD) && ctest --output-on-failure -j$(JOBS)

sanitize:
	cmake -S . -B $(BUILD)-asan -DSANITIZE=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-asan -j$(JOBS)
	cd $(BUILD)-asan && ctest --output-on-failure -j$(JOBS)

# The decoding threads under ThreadSanitizer: the maker that spreads the
# mails over them, and mail2ren --decode on every core against one.
tsan:
	cmake -S . -B $(BUILD)-tsan -DTSAN=ON $(CMAKE_FLAGS)
	cmake --build $(BUILD)-tsan -j$(JOBS) --target conversion_tests mail2ren
	cd $(BUILD)-tsan && TSAN_OPTIONS="halt_on_error=1 exitcode=66 suppressions=$(CURDIR)/tests/tsan.supp" \
	  ctest --output-on-failure -j$(JOBS) -R 'ParallelRecordMaker|decode_threads'

fuzz:
	scripts/run-fuzzers $(FUZZ_SECONDS)

# The .debs, unsigned, checked by lintian, then tried from a scratch root,
# where a test program of the build tree looks for the installed help.
deb: deps
	cmake -S . -B $(BUILD) $(CMAKE_FLAGS)
	cmake --build $(BUILD) -j$(JOBS) --target ui_tests
	BUILD=$(BUILD) JOBS=$(JOBS) scripts/build-deb $(BUILD)-deb

# mail2ren.exe, the window and the installer for 64-bit Windows, cross-built
# with MinGW-w64 into $(BUILD)-win, with what decoding needs built once
# into a cache (scripts/build-windows-deps), found afresh when they are new
# ones; the tests compare it with the Linux mail2ren, built first.
windows: deps
	$(MAKE) all
	deps=$$(scripts/build-windows-deps $(JOBS)) && \
	{ [ "$$(cat $(BUILD)-win/windows-deps 2>/dev/null)" = "$$deps" ] || \
	  rm -f $(BUILD)-win/CMakeCache.txt; } && \
	cmake -S . -B $(BUILD)-win -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
	  $(CMAKE_FLAGS) -DLINUX_MAIL2REN=$(abspath $(BUILD))/cli/mail2ren -DWINDOWS_DEPS=$$deps && \
	echo "$$deps" > $(BUILD)-win/windows-deps
	cmake --build $(BUILD)-win -j$(JOBS)

check-windows: windows
	scripts/test-windows $(BUILD)-win $(JOBS)

install:
	DESTDIR=$(DESTDIR) cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-tsan $(BUILD)-fuzz $(BUILD)-deb $(BUILD)-win

screenshots: all
	QT_QPA_PLATFORM=offscreen $(BUILD)/ui/screenshots ui/help/quelta-letter.RTF docs
	SCREENSHOT_DIR=$(CURDIR)/docs xvfb-run -a -s "-screen 0 1280x1024x24" \
	  $(BUILD)/tests/ui_x11_tests --gtest_filter='*FirstShow*'
	# The file dialogs open in a user's own folder of mails, not the build's.
	home=/tmp/user; rm -rf $$home; mkdir -p $$home/メール; \
	cp examples/*.wml $$home/メール/; \
	cd $$home/メール && HOME=$$home SCREENSHOT_DIR=$(CURDIR)/docs \
	  xvfb-run -a -s "-screen 0 1280x800x24" \
	  $(CURDIR)/tests/ui/with-window-manager env QT_SCALE_FACTOR=2 \
	  $(abspath $(BUILD))/tests/ui_x11_tests --gtest_filter='*Fits*'; \
	status=$$?; rm -rf $$home; exit $$status
	$(MAKE) windows
	for dpi in 96 192; do \
	  pictures=$(abspath $(BUILD)-win)/pictures; rm -rf $$pictures; mkdir -p $$pictures; \
	  scripts/test-windows $(BUILD)-win 1 -- env SCREENSHOT_DIR=$$pictures \
	    $(CURDIR)/tests/windows/at-dpi $$dpi tests/windows/windows_forms_tests.exe \
	    --gtest_filter=Forms.Pictures || exit 1; \
	  python3 tests/winui/bmp_to_png.py $$pictures; \
	  scale=$$([ $$dpi = 96 ] || echo screen-2x-); \
	  for picture in $$pictures/*.png; do cp $$picture docs/$$scale$$(basename $$picture); done; \
	done


bench: all
	scripts/install-deps bench
	bench/run $(BUILD)/cli/mail2ren
	bench/attachments $(BUILD)/cli/mail2ren
	bench/msg $(BUILD)/cli/mail2ren
