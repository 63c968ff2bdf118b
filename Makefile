# The project's commands. `make run` and `make test` install whatever Debian
# packages are missing first, so both work on a fresh Debian 12 machine.

BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
BENCH_DIR ?= build-bench
BUILD_TYPE ?= RelWithDebInfo
JOBS ?= $(shell nproc)

# The project's own builds treat every warning as an error (WERROR=OFF to try a
# newer compiler); Debian's package build does not.
WERROR ?= ON

CMAKE_CONFIGURE = cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DLEVELEDITOR_WERROR=$(WERROR)

.PHONY: all deps build run check test test-normal test-tidy test-sanitize bench fuzz install package reproducible tidy clean

all: build

deps:
	scripts/install-deps

build: deps
	$(CMAKE_CONFIGURE) -B $(BUILD_DIR) $(BUILD_OPTIONS)
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/app/leveleditor

# The fast loop while working: builds the normal build (with the benchmarks, which
# it does not run) and runs its unit and in-process suites (the model, the level
# file, the kept levels, lvl, the editor window on Qt's offscreen platform, the
# program's start without a display), then prints how long it took. Left out: the tests of
# tests/e2e (ctest label e2e: the installed program on real display servers,
# desktop files, thumbnails, Debian packages), the sanitizer build, the fuzz
# targets and the static checks, all of which `make test` runs. From a warm build
# on two cores, with other builds running beside it, it printed 60 s, 49 s and
# 83 s in three runs (the last with 336 tests and a load average of 7).
check: deps
	@start=$$(date +%s); \
	$(CMAKE_CONFIGURE) -B $(BUILD_DIR) $(BUILD_OPTIONS) >/dev/null && \
	cmake --build $(BUILD_DIR) -j $(JOBS) && \
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -LE '^e2e$$'; \
	status=$$?; \
	echo "make check: $$(($$(date +%s) - start)) s"; \
	exit $$status

# The whole suite, `make check` first: a short fuzz run of lvl's readers, the rest
# of the normal build's tests, the checks of .clang-tidy over all sources, then the
# same tests again under AddressSanitizer and UndefinedBehaviorSanitizer. The normal
# build then compiles the benchmarks too (without running them), so that they keep
# building.
test: check test-fuzz test-normal test-tidy test-sanitize
test check test-normal test-tidy: BUILD_OPTIONS = -DLEVELEDITOR_BUILD_BENCH=ON

# The normal build's whole suite: `make check`, then the tests labelled e2e.
test-normal: check
	ctest --test-dir $(BUILD_DIR) --output-on-failure -j $(JOBS) -L '^e2e$$'

test-sanitize: deps
	$(CMAKE_CONFIGURE) -B $(SANITIZE_DIR) -DLEVELEDITOR_SANITIZE=ON
	cmake --build $(SANITIZE_DIR) -j $(JOBS)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -j $(JOBS)

# Each figure beside the platform's floor for the same work, with the ratio. The
# repetitions of all benchmarks run interleaved in random order, so that a change in
# the machine's load meets a figure and its floor alike; then the comparisons of
# whole processes on a private Xvfb: resident memory, start-up to the first frame,
# and input to screen (a real pointer event to the changed pixels). Input to screen
# is measured on Wayland too, on a headless sway: the events come from one virtual
# pointer (wayvnc's) for the whole run, and the changed pixels are read back through
# wayvnc's framebuffer updates. Last, the overview (Ctrl+G) of 5,000 levels
# against a plain QListView of the same pictures, on a private Xvfb: its first
# frame, every frame of a scroll through it, and the memory it adds.
bench: deps
	cmake -S . -G Ninja -B $(BENCH_DIR) -DCMAKE_BUILD_TYPE=Release \
	  -DLEVELEDITOR_BUILD_BENCH=ON -DLEVELEDITOR_BUILD_TESTS=OFF
	cmake --build $(BENCH_DIR) -j $(JOBS)
	$(BENCH_DIR)/bench/leveleditor_bench --benchmark_repetitions=9 --benchmark_display_aggregates_only=true \
	  --benchmark_enable_random_interleaving=true
	bench/measure-memory $(BENCH_DIR)
	bench/measure-startup $(BENCH_DIR)
	bench/measure-input $(BENCH_DIR)
	bench/measure-input-wayland $(BENCH_DIR)
	bench/measure-overview $(BENCH_DIR)

# Installs into PREFIX (default /usr/local); DESTDIR works as usual.
PREFIX ?= /usr/local
install: build
	DESTDIR=$(DESTDIR) cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# The Debian source and binary packages in $(BUILD_DIR)/package, built by
# dpkg-buildpackage from the files git tracks, with the test suite run by
# dh_auto_test (DEB_BUILD_OPTIONS=nocheck leaves it out).
package: deps
	scripts/build-package $(BUILD_DIR)/package

# Two package builds, in different folders, at different times and under different
# umasks, must give the same .deb (make test runs the same checks).
reproducible: build
	ctest --test-dir $(BUILD_DIR) --output-on-failure -R '^debian_(package|reproducible)$$'

# The static checks (part of `make test`): every C++ file as .clang-format lays it
# out, then the checks of .clang-tidy over the sources of the programs, tests and
# benchmarks, and of the fuzz targets in the build that compiles them.
test-tidy: build fuzz-build
	git ls-files -z '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror
	scripts/run-tidy $(BUILD_DIR)
	scripts/run-tidy $(FUZZ_DIR) tools/fuzz

tidy: test-tidy

clean:
	rm -rf $(BUILD_DIR) $(SANITIZE_DIR) $(BENCH_DIR) $(FUZZ_DIR)

# Fuzzing the level reader and the text parser of lvl with libFuzzer, which comes
# with clang: a separate build under AddressSanitizer and UBSan. `make test` runs
# each target for a few seconds, `make fuzz` for longer.
FUZZ_DIR ?= build-fuzz
FUZZ_TEST_SECONDS ?= 5
FUZZ_SECONDS ?= 300

.PHONY: fuzz-build test-fuzz

fuzz-build: deps
	$(CMAKE_CONFIGURE) -B $(FUZZ_DIR) -DCMAKE_CXX_COMPILER=clang++ -DLEVELEDITOR_FUZZ=ON \
	  -DLEVELEDITOR_SANITIZE=ON -DLEVELEDITOR_BUILD_EDITOR=OFF -DLEVELEDITOR_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) -j $(JOBS) --target FuzzLevelReader FuzzLevelText

test-fuzz: fuzz-build
	tools/fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_TEST_SECONDS)

fuzz: fuzz-build
	tools/fuzz/run-fuzzers $(FUZZ_DIR) $(FUZZ_SECONDS)
