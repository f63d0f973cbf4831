# Front door: `make` builds everything into build/, `make test` runs every
# test (native, ASan+UBSan, Wine), `make demo` runs the stand-in host under Wine.
JOBS ?= $(shell nproc)
BUILD := build
DIST := $(abspath $(BUILD)/dist)
CMAKE_BUILD_TYPE ?= RelWithDebInfo

.PHONY: all native asan cross deps test test-native test-asan test-wine demo bench bench-wine clean

all: native asan cross

native:
	cmake -S . -B $(BUILD)/native -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE)
	cmake --build $(BUILD)/native -j $(JOBS)

asan:
	cmake -S . -B $(BUILD)/asan -DCMAKE_BUILD_TYPE=Debug -DNUV_SANITIZE=ON
	cmake --build $(BUILD)/asan -j $(JOBS)

cross:
	cmake -S . -B $(BUILD)/cross -DCMAKE_TOOLCHAIN_FILE=cmake/i686-w64-mingw32.cmake \
	  -DCMAKE_BUILD_TYPE=$(CMAKE_BUILD_TYPE) -DNUV_DIST_DIR=$(DIST)
	cmake --build $(BUILD)/cross -j $(JOBS)

deps:
	tools/install-deps

# Every tier runs even when an earlier one fails; the result fails if any did.
test: deps
	$(MAKE) all
	@status=0; \
	$(MAKE) test-native || status=1; \
	$(MAKE) test-asan || status=1; \
	$(MAKE) test-wine || status=1; \
	if [ $$status -eq 0 ]; then echo "make test: all tiers passed"; \
	else echo "make test: FAILED (see above)"; fi; \
	exit $$status

test-native:
	ctest --test-dir $(BUILD)/native --output-on-failure --no-tests=error -j $(JOBS) --timeout 300

test-asan:
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(BUILD)/asan --output-on-failure --no-tests=error -j $(JOBS) --timeout 300

test-wine:
	tools/wine-tier

demo: deps
	$(MAKE) cross
	tools/demo

bench: native
	@if [ -x $(BUILD)/native/nuv_bench ]; then $(BUILD)/native/nuv_bench; \
	else echo "no benchmarks built"; fi

# Open and move latency on the real window system, under Wine (not a test).
bench-wine: deps
	$(MAKE) cross
	tools/wine-tier --run wine $(BUILD)/cross/open_bench.exe
	tools/wine-tier --run wine $(BUILD)/cross/keys_bench.exe

clean:
	rm -rf $(BUILD)
