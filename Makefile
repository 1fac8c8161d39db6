# Quick start: `make run` builds and starts ZARN, `make test` builds and runs every test.
BUILD ?= build
JOBS ?= $(shell nproc)
# What building and running need; each target adds the tools only it uses.
RUN_PACKAGES = cmake ninja-build g++ pkg-config qt6-base-dev libgl-dev zlib1g-dev libsodium-dev libisal-dev gettext
TEST_PACKAGES = locales libgtest-dev libgmock-dev sharutils gzip openssh-client fonts-dejavu-core lintian dpkg-dev bash-completion \
                desktop-file-utils appstream shared-mime-info libxml2-utils \
                xvfb dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
BENCH_PACKAGES = libbenchmark-dev libdeflate-dev liblz4-dev gnupg lz4 zstd gzip sharutils time python3
FUZZ_PACKAGES = clang libclang-rt-14-dev
# zarn-cli.exe: Debian's mingw-w64 and its zlib; libsodium from Debian's source; Wine to test it.
WINDOWS_PACKAGES = cmake ninja-build pkg-config g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev libz-mingw-w64-dev \
                   dpkg-dev autoconf automake libtool make debian-archive-keyring
WINDOWS_TEST_PACKAGES = wine wine64 sharutils
# The web page: emscripten, and what fetching and building Debian's zlib and libsodium sources takes.
WEB_PACKAGES = emscripten dpkg-dev autoconf automake libtool make pkg-config python3 gettext
WEB_TEST_PACKAGES = chromium chromium-driver python3-selenium sharutils
WEB_BUILD ?= build-web
SUDO = $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps deps-test deps-bench deps-fuzz deps-web deps-web-test configure build run test bench bench-build \
        fuzz windows windows-test web web-test install clean

all: build

# $(call install-missing,packages): installs those not installed yet.
define install-missing
	@missing=$$(for p in $(1); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install-missing,$(RUN_PACKAGES))
deps-test: deps
	$(call install-missing,$(TEST_PACKAGES))
	@locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$$' || $(SUDO) localedef -i de_DE -f UTF-8 de_DE.UTF-8 \
	  || echo "no German locale: the test of the user's German locale skips"
deps-bench: deps
	$(call install-missing,$(BENCH_PACKAGES))
deps-fuzz:
	$(call install-missing,cmake ninja-build $(FUZZ_PACKAGES))
deps-web:
	$(call install-missing,cmake ninja-build $(WEB_PACKAGES))
deps-web-test: deps deps-web
	$(call install-missing,$(WEB_TEST_PACKAGES))

# $(call configure-with,tests,bench): (re)configures the build with those parts ON or OFF.
define configure-with
	cmake -S . -B $(BUILD) -G Ninja -DZARN_BUILD_TESTS=$(1) -DZARN_BUILD_BENCH=$(2) > /dev/null
endef

configure: deps
	$(call configure-with,OFF,OFF)

build: configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	$(BUILD)/ui/zarn

test: deps-test
	$(call configure-with,ON,OFF)
	cmake --build $(BUILD) -j $(JOBS)
	QT_QPA_PLATFORM=offscreen ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench-build: deps-bench
	$(call configure-with,ON,ON)
	cmake --build $(BUILD) -j $(JOBS)

bench: bench-build
	$(BUILD)/bench/zarn_bench

fuzz: deps-fuzz
	@[ -f $(BUILD)-fuzz/build.ninja ] || CXX=clang++ cmake -S . -B $(BUILD)-fuzz -G Ninja \
	  -DZARN_BUILD_FUZZ=ON -DZARN_BUILD_UI=OFF -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF
	cmake --build $(BUILD)-fuzz -j $(JOBS)
	tests/fuzz/run-all $(BUILD)-fuzz

# zarn-cli.exe for 64-bit Windows, static (system DLLs only), in $(WINDOWS)/cli/.
# libsodium comes from Debian's source package through an apt configuration
# of the build folder's own: nothing outside it changes.
WINDOWS ?= $(BUILD)-windows
WINDOWS_DEPS = $(abspath $(WINDOWS))/deps
WINDOWS_APT = $(abspath $(WINDOWS))/apt
APT_PRIVATE = -o Dir::Etc::SourceList=$(WINDOWS_APT)/sources.list -o Dir::Etc::SourceParts=$(WINDOWS_APT)/parts \
              -o Dir::State=$(WINDOWS_APT)/state -o Dir::Cache=$(WINDOWS_APT)/cache
MINGW = x86_64-w64-mingw32

$(WINDOWS_DEPS)/lib/libsodium.a:
	$(call install-missing,$(WINDOWS_PACKAGES))
	rm -rf $(WINDOWS_APT) $(WINDOWS)/sodium
	mkdir -p $(WINDOWS_APT)/parts $(WINDOWS_APT)/state/lists/partial $(WINDOWS_APT)/cache/archives/partial $(WINDOWS)/sodium
	. /etc/os-release && echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg]" \
	  "http://deb.debian.org/debian $$VERSION_CODENAME main" > $(WINDOWS_APT)/sources.list
	apt-get $(APT_PRIVATE) update -qq
	cd $(WINDOWS)/sodium && apt-get $(APT_PRIVATE) source -qq --only-source libsodium
	cd $(WINDOWS)/sodium/libsodium-*/ && autoreconf -fi > /dev/null 2>&1 && \
	  ./configure -q --host=$(MINGW) CC=$(MINGW)-gcc-posix --disable-shared --enable-static \
	    --disable-dependency-tracking --prefix=$(WINDOWS_DEPS) && \
	  $(MAKE) -s -j $(JOBS) > /dev/null && $(MAKE) -s install > /dev/null

windows: $(WINDOWS_DEPS)/lib/libsodium.a
	cmake -S . -B $(WINDOWS) -G Ninja -DCMAKE_TOOLCHAIN_FILE=$(abspath cmake/mingw-w64-x86_64.cmake) \
	  -DZARN_WINDOWS_DEPS=$(WINDOWS_DEPS) -DCMAKE_BUILD_TYPE=Release \
	  -DZARN_BUILD_UI=OFF -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF > /dev/null
	cmake --build $(WINDOWS) -j $(JOBS) --target zarn-cli
	@ls -l $(WINDOWS)/cli/zarn-cli.exe

# The exe under Wine (a private prefix in the build folder, no display),
# checked against the Linux zarn-cli of $(BUILD).
windows-test: windows
	$(call install-missing,$(WINDOWS_TEST_PACKAGES))
	$(MAKE) --no-print-directory deps-test
	$(call configure-with,ON,OFF)
	cmake --build $(BUILD) -j $(JOBS) --target zarn-cli
	tests/windows/check-windows $(abspath $(WINDOWS)/cli/zarn-cli.exe) $(abspath $(BUILD)/cli/zarn-cli) \
	  $(abspath $(WINDOWS))/wine-test

# zarn.html: the engine in one page. zlib and libsodium are built from Debian's
# source packages, fetched with an apt configuration of the build folder's own.
# emscripten's tools need the node modules Debian installs beside it.
web: deps-web
	web/fetch-sources $(WEB_BUILD)/deps libsodium zlib
	JOBS=$(JOBS) NODE_PATH=/usr/share/nodejs web/build-deps $(WEB_BUILD)/deps
	NODE_PATH=/usr/share/nodejs emcmake cmake -S . -B $(WEB_BUILD)/engine -G Ninja -DCMAKE_BUILD_TYPE=Release \
	  -DZARN_BUILD_UI=OFF -DZARN_BUILD_TESTS=OFF -DZARN_BUILD_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/zarn \
	  -DZARN_WEB_PREFIX=$(abspath $(WEB_BUILD))/deps/prefix > /dev/null
	NODE_PATH=/usr/share/nodejs cmake --build $(WEB_BUILD)/engine -j $(JOBS) --target zarn_page
	cp $(WEB_BUILD)/engine/zarn.html $(WEB_BUILD)/zarn.html
	@echo "The page: $(WEB_BUILD)/zarn.html"

# The page in headless Chromium, against the native zarn-cli.
web-test: web deps-web-test
	@[ -f $(BUILD)/build.ninja ] || $(call configure-with,OFF,OFF)
	cmake --build $(BUILD) -j $(JOBS) --target zarn-cli
	/usr/bin/python3 web/PageTest.py --page $(WEB_BUILD)/zarn.html --cli $(BUILD)/cli/zarn-cli

install: build
	$(SUDO) cmake --install $(BUILD)

clean:
	rm -rf $(BUILD) $(BUILD)-fuzz $(WEB_BUILD)
