# Top-level commands. `make run` and `make test` do all the set-up on a fresh
# Debian machine: they install what is missing of the build tools first.
BUILD      ?= build
ASAN_BUILD ?= build-asan
BENCH_BUILD ?= build-bench
# Parallel build and test jobs: all processors unless JOBS=N is given.
JOBS       ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_GEN  := -G Ninja

.PHONY: all tools test-tools build build-asan run test test-release test-asan bench clean

all: build

tools:
	@bash scripts/install-build-tools.sh

# The build tools and, when they can be installed, what some tests need
# (Unicode data, Graphviz, pkg-config, groff, a word list, OpenFst's
# command-line programs where the distribution has them).
test-tools:
	@bash scripts/install-build-tools.sh --test

$(BUILD)/build.ninja: | tools
	cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release

$(BENCH_BUILD)/build.ninja: | tools
	cmake -S . -B $(BENCH_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Release -DVANTLE_BENCHMARKS=ON

$(ASAN_BUILD)/build.ninja: | tools
	cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTLE_SANITIZE=ON

build: tools $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

build-asan: tools $(ASAN_BUILD)/build.ninja
	cmake --build $(ASAN_BUILD) -j $(JOBS)

# Builds kelvo alone (not the tests), then starts it in a temporary
# directory of its own, so that the files of a session stay out of the
# checkout.
run: tools $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target kelvo
	@dir=$$(mktemp -d "$${TMPDIR:-/tmp}/kelvo.XXXXXX") && \
	  echo "kelvo runs in $$dir (files saved in the session go there)." && \
	  cd "$$dir" && $(abspath $(BUILD))/tools/interactive/kelvo

test-release: test-tools build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: test-tools build-asan
	cd $(ASAN_BUILD) && \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

test: test-release test-asan

# Its own Release build with the benchmark programs; runs every benchmark
# (bench/run_benchmarks.sh; BENCH_SCALE and BENCH_ONLY pass through).
bench: tools $(BENCH_BUILD)/build.ninja
	cmake --build $(BENCH_BUILD) -j $(JOBS)
	cmake --build $(BENCH_BUILD) --target bench

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(BENCH_BUILD)
