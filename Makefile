# Front door: `make` builds build/devazu (and the tests when GoogleTest is
# installed), `make install` installs an optimised, stripped program and its
# manual pages, `make uninstall PREFIX=...` removes what was installed there,
# `make test` builds and runs every test (also under AddressSanitizer and
# UndefinedBehaviorSanitizer), `make demo` runs the program on the bundled
# example.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
FUZZ_SECONDS ?= 30
# The build folders, and options given to every configuration.
BUILD ?= build
ASAN_BUILD ?= build-asan
RELEASE_BUILD ?= build-release
CMAKE_FLAGS ?=

.PHONY: all build test demo bench fuzz install uninstall clean

all: build

build:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -UDEVAZU_TESTS $(CMAKE_FLAGS) >/dev/null
	$(CMAKE) --build $(BUILD) -j $(JOBS)

test:
	$(CMAKE) -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDEVAZU_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	$(CMAKE) --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)
	$(CMAKE) -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DDEVAZU_SANITIZE=ON -DDEVAZU_TESTS=ON $(CMAKE_FLAGS) >/dev/null
	$(CMAKE) --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

demo: build
	bash examples/demo.sh $(BUILD)/devazu

bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDEVAZU_BENCH=ON -DDEVAZU_TESTS=OFF >/dev/null
	$(CMAKE) --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

# The installed program is a Release build of its own, stripped; each
# install notes what it put where in $(RELEASE_BUILD)/installs/, one record
# per prefix, which is what `make uninstall PREFIX=...` removes.
INSTALL_KEY = $(DESTDIR)$(abspath $(PREFIX))
install:
	$(CMAKE) -S . -B $(RELEASE_BUILD) -DCMAKE_BUILD_TYPE=Release -DDEVAZU_TESTS=OFF $(CMAKE_FLAGS) >/dev/null
	$(CMAKE) --build $(RELEASE_BUILD) -j $(JOBS) --target devazu
	$(CMAKE) --install $(RELEASE_BUILD) --prefix $(abspath $(PREFIX)) --strip
	$(CMAKE) -DBUILD_DIR=$(abspath $(RELEASE_BUILD)) -DPREFIX=$(INSTALL_KEY) -P cmake/keep_install_record.cmake

uninstall:
	$(CMAKE) -DBUILD_DIR=$(abspath $(RELEASE_BUILD)) -DPREFIX=$(INSTALL_KEY) -P cmake/uninstall.cmake

# The release build stays while it holds the record of an install.
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build-bench build-fuzz
	@if [ -n "$$(ls -A $(RELEASE_BUILD)/installs 2>/dev/null)" ]; then \
	  echo "keeping $(RELEASE_BUILD)/: it records the installs that make uninstall removes"; \
	else rm -rf $(RELEASE_BUILD); fi
