# Front door: `make` builds build/devazu, `make test` builds and runs every
# test (also under AddressSanitizer and UndefinedBehaviorSanitizer),
# `make demo` runs the program on the bundled example.
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE ?= cmake
FUZZ_SECONDS ?= 30

.PHONY: all build test unit-test asan-test demo bench fuzz install clean

all: build

build:
	$(CMAKE) -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	$(CMAKE) --build build -j $(JOBS)

test: build
	cd build && ctest --output-on-failure -j $(JOBS)
	$(CMAKE) -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDEVAZU_SANITIZE=ON >/dev/null
	$(CMAKE) --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

demo: build
	bash examples/demo.sh build/devazu

bench:
	$(CMAKE) -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DDEVAZU_BENCH=ON -DDEVAZU_TESTS=OFF >/dev/null
	$(CMAKE) --build build-bench -j $(JOBS)
	bash bench/run.sh build-bench

fuzz:
	bash fuzz/run.sh $(FUZZ_SECONDS)

install: build
	$(CMAKE) --install build --prefix $(PREFIX)

clean:
	rm -rf build build-asan build-bench build-fuzz
