# The set-up commands of the README (run, test, install, uninstall), and the standing checks: sanitizers and fuzzing.
BUILD ?= build
SANITIZE_BUILD ?= build-sanitize
TSAN_BUILD ?= build-tsan
FUZZ_BUILD ?= build-fuzz
JOBS ?= $(shell nproc)
# Seconds each fuzz target runs for in `make fuzz`; CI runs them briefly.
FUZZ_SECONDS ?= 60
FUZZ_CI_SECONDS ?= 20
PREFIX ?= /usr/local
# What tools/setup installs: everything by default; `make run` and `make install` need less (see README).
SETUP ?=

# A compiler cache kept outside the clone (ccache's own folder in $HOME), with paths taken relative to the
# source folder so that another clone of the same sources hits the same entries.
CCACHE := $(shell command -v ccache 2>/dev/null)
ifneq ($(CCACHE),)
LAUNCHER := -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache
export CCACHE_BASEDIR ?= $(CURDIR)
export CCACHE_NOHASHDIR ?= 1
endif

SAN_ENV := ASAN_OPTIONS=detect_leaks=0:abort_on_error=1 \
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
CONFIGURE := cmake -S . -G Ninja -DCMAKE_BUILD_TYPE=RelWithAsserts $(LAUNCHER)
# The test programs of the given tiers (a regular expression), as CMake named them.
tier_targets = $(shell ninja -C $(1) -t targets all | sed -n 's/^\(quillfen_[a-z]*_\($(2)\)_tests\):.*/\1/p' | sort -u)

.PHONY: test run build setup configure install uninstall ci sanitize-configure test-sanitize test-tsan fuzz fuzz-ci fuzz-build

setup:
	@bash tools/setup $(SETUP)

configure: setup
	@$(CONFIGURE) -B $(BUILD) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@bash tools/run-tests $(BUILD)

run: SETUP = --demo
run: build
	@bash tools/run-app $(BUILD)

install: SETUP = --runtime
install: build
	@bash tools/install $(BUILD) "$(PREFIX)"

uninstall:
	@bash tools/uninstall "$(PREFIX)"

# Everything CI checks: the README's test command (every tier on the plain build), the unit, gui and desktop
# tiers again under the sanitizers, and a short run of every fuzz target.
ci: test test-sanitize fuzz-ci

# AddressSanitizer + UndefinedBehaviorSanitizer over the unit, gui and desktop tiers, in a build of its own.
# (Configured by a rule of its own, so that the list of test programs is read from a configured build.)
sanitize-configure: setup
	@$(CONFIGURE) -B $(SANITIZE_BUILD) -DQUILLFEN_ASAN_UBSAN=ON >/dev/null

test-sanitize: sanitize-configure
	@cmake --build $(SANITIZE_BUILD) -j $(JOBS) --target quillfen $(call tier_targets,$(SANITIZE_BUILD),unit\|gui\|desktop)
	@cd $(SANITIZE_BUILD) && env $(SAN_ENV) $(CURDIR)/tools/desktop --all -- \
	  ctest --no-label-summary --output-on-failure -j $(JOBS) --timeout 1800 -L '^(unit|gui|desktop)$$'

# ThreadSanitizer over the bridge and the recognition tests (not part of CI: Qt itself is not instrumented).
# The tests that start child programs are left out: Qt starts them with a clone that shares the parent's memory,
# which ThreadSanitizer does not follow (its own state in the parent gets written by the child, and it then
# reports races under held locks and "starting new threads after multi-threaded fork").
test-tsan: setup
	@$(CONFIGURE) -B $(TSAN_BUILD) -DQUILLFEN_TSAN=ON >/dev/null
	@cmake --build $(TSAN_BUILD) -j $(JOBS) --target quillfen_bridge_unit_tests quillfen_platform_gui_tests
	@cd $(TSAN_BUILD) && env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 GTEST_FILTER='-Transcribe.*' \
	  $(CURDIR)/tools/desktop --all -- \
	  ctest --no-label-summary --output-on-failure -j $(JOBS) --timeout 1800 -R '^(bridge_unit|platform_gui)$$'

fuzz-build: setup
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithAsserts $(LAUNCHER) \
	  -DQUILLFEN_FUZZ=ON >/dev/null
	@cmake --build $(FUZZ_BUILD) -j $(JOBS) --target quillfen_fuzzers

# Every fuzz target for FUZZ_SECONDS, starting from its seed corpus in fuzz/corpus/ (copied, so the
# repository's seeds stay as they are).
fuzz: fuzz-build
	@bash fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

fuzz-ci: fuzz-build
	@bash fuzz/run-fuzzers $(FUZZ_BUILD) $(FUZZ_CI_SECONDS)
