# Drives CMake; every rule here is a thin wrapper around a CMake build folder.
# `make help` lists the rules.
MAKEFLAGS += --no-print-directory
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local
CMAKE    := cmake
NEED     := sh .ci/packages
WERROR   ?= OFF
# The compiler: CXX given on the command line or in the environment
# (`make test CXX=clang++`) builds in a folder of its own, build-clang++,
# with the C compiler of the same family (clang, gcc) unless CC names one.
# Without it CMake chooses (c++) and the folder is build.
ifneq ($(filter command line environment,$(origin CXX)),)
  ifeq ($(filter command line environment,$(origin CC)),)
    CC := $(subst g++,gcc,$(subst clang++,clang,$(CXX)))
    ifeq ($(CC),$(CXX))
      CC := cc
    endif
  endif
  BUILD ?= build-$(notdir $(CXX))
  COMPILER := $(CXX)
  # clang++ is no package of the build's own: as root it is installed.
  ifneq ($(findstring clang,$(CXX)),)
    NEED_COMPILER := clang
  endif
endif
BUILD    ?= build
# The game as this Makefile builds it links its C++ runtime in, for a quick
# start; CMake's own default keeps the shared one, as a package wants.
STATIC   := -DBC_STATIC_RUNTIME=ON
# The longest a test may run when it has no limit of its own (every test
# CMake makes has one): a backstop, so that a run always ends.
TEST_TIMEOUT ?= 600
CTEST    := ctest --output-on-failure --timeout $(TEST_TIMEOUT) -j $(JOBS)

# The build folders this Makefile made, besides the fixed ones, one a line,
# for `make clean`: a folder that was there before its first configure is
# not the Makefile's and stays.
MADE     := .build-folders
# Configures the folder $(1) with the options $(2), and with the compilers
# CXX and CC when CXX was given: a folder made with another compiler is
# configured afresh.
CONFIGURE = dir='$(1)'; fresh=; compilers=; \
  [ -e "$$dir" ] || { grep -qxF "$$dir" $(MADE) 2>/dev/null || echo "$$dir" >>$(MADE); }; \
  if [ -n "$(COMPILER)" ]; then \
    cxx=$$(command -v '$(COMPILER)') || { echo "CXX=$(COMPILER): no such compiler" >&2; exit 1; }; \
    cc=$$(command -v '$(CC)') || { echo "CC=$(CC): no such compiler" >&2; exit 1; }; \
    compilers="-DCMAKE_CXX_COMPILER=$$cxx -DCMAKE_C_COMPILER=$$cc"; \
    was=$$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$$dir/CMakeCache.txt" 2>/dev/null); \
    if [ -n "$$was" ] && [ "$$was" != "$$cxx" ]; then \
      echo "$$dir: configured afresh for $$cxx (it was built with $$was)"; fresh=--fresh; fi; \
  fi; \
  $(CMAKE) $$fresh -S . -B "$$dir" $$compilers $(2) >/dev/null

# After the tests, below CTest's own list of those that did not run: one
# line per reason, with the number of tests it skipped, gathered from
# CTest's log: a missing tool from its "needs tmux (package tmux)" line,
# any other reason from the line after GoogleTest's "Skipped".
SKIPPED   = awk '/^needs .* \(package [^)]*\)$$/ { after = 0; sub(/^needs /, ""); tool[$$0]++; next } \
  after { after = 0; if ($$0 != "") why[$$0]++ } \
  /: Skipped$$/ { after = 1 } \
  END { for (t in tool) printf "SKIPPED: %s is missing (tests skipped: %d)\n", t, tool[t]; \
        for (w in why) printf "SKIPPED: %s (tests skipped: %d)\n", w, why[w] }' \
  $(1)/Testing/Temporary/LastTest.log 2>/dev/null | sort

.PHONY: all build run test sanitize fuzz bench install uninstall clean help

all: build

build:
	@$(NEED) build $(NEED_COMPILER)
	@$(call CONFIGURE,$(BUILD),$(STATIC) -DBC_WERROR=$(WERROR))
	@$(CMAKE) --build $(BUILD) --target bulls-and-cows -j $(JOBS)

run: build
	@"$(BUILD)/bulls-and-cows"

test:
	@$(NEED) test $(NEED_COMPILER)
	@$(call CONFIGURE,$(BUILD),$(STATIC) -DBC_TESTS=ON -DBC_WERROR=$(WERROR))
	@$(CMAKE) --build $(BUILD) -j $(JOBS)
	@status=0; $(CTEST) --test-dir $(BUILD) || status=$$?; \
	  $(call SKIPPED,$(BUILD)); exit $$status

sanitize:
	@$(NEED) sanitize
	@CXX=clang++ CC=clang $(CMAKE) -S . -B build-sanitize -DBC_TESTS=ON \
	  -DBC_SANITIZE=address,undefined -DCMAKE_BUILD_TYPE=Debug -DBC_WERROR=$(WERROR) >/dev/null
	@$(CMAKE) --build build-sanitize -j $(JOBS)
	@status=0; $(CTEST) --test-dir build-sanitize || status=$$?; \
	  $(call SKIPPED,build-sanitize); exit $$status

FUZZ_SECONDS ?= 120
FUZZ_ARGS    ?= -max_total_time=$(FUZZ_SECONDS)
fuzz:
	@$(NEED) fuzz
	@CXX=clang++ CC=clang $(CMAKE) -S . -B build-fuzz -DBC_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	  -DBC_WERROR=$(WERROR) >/dev/null
	@$(CMAKE) --build build-fuzz -j $(JOBS)
	@sh fuzz/run.sh build-fuzz $(FUZZ_ARGS)

# The stream rows compare the game as `make` builds it and the Release build
# with their floors; PGO=1 adds a build with profile-guided optimisation.
PGO ?=
bench:
	@$(NEED) bench
	@$(CMAKE) -S . -B build-bench $(STATIC) -DBC_BENCH=ON -DCMAKE_BUILD_TYPE=Release >/dev/null
	@$(CMAKE) --build build-bench -j $(JOBS)
	@$(CMAKE) -S . -B build-bench-default $(STATIC) >/dev/null
	@$(CMAKE) --build build-bench-default --target bulls-and-cows -j $(JOBS)
	@if [ -n "$(PGO)" ]; then JOBS=$(JOBS) sh bench/pgo.sh build-bench-pgo; fi
	@sh bench/run.sh build-bench build-bench-default $(if $(PGO),build-bench-pgo)

# Stripped, as a user installs it; a packager's own `cmake --install` keeps
# the symbols for its debug package.
install: build
	@DESTDIR=$(DESTDIR) $(CMAKE) --install $(BUILD) --prefix $(PREFIX) --strip

# Removes the files that the last install listed in its manifest, each under
# DESTDIR (give the same DESTDIR as to the install); folders stay.
MANIFEST ?= $(BUILD)/install_manifest.txt
uninstall:
	@if [ ! -f "$(MANIFEST)" ]; then \
	  echo "no install manifest $(MANIFEST): nothing removed" >&2; exit 1; fi; \
	while IFS= read -r file || [ -n "$$file" ]; do \
	  [ -n "$$file" ] || continue; \
	  if [ -e "$(DESTDIR)$$file" ] || [ -L "$(DESTDIR)$$file" ]; then \
	    echo "removing $(DESTDIR)$$file"; rm -f "$(DESTDIR)$$file" || exit 1; fi; \
	done <"$(MANIFEST)"

# The fixed folders, BUILD, and every other folder the Makefile made.
clean:
	@for dir in $(BUILD) build-sanitize build-fuzz build-bench build-bench-default \
	  build-bench-pgo $$(cat $(MADE) 2>/dev/null); do \
	  if [ -e "$$dir" ]; then echo "removing $$dir"; rm -rf "$$dir"; fi; done; rm -f $(MADE)

help:
	@echo "make             build the game as $(BUILD)/bulls-and-cows"
	@echo "make run         build and play"
	@echo "make test        build and run every test"
	@echo "make sanitize    the tests with the address and undefined-behaviour sanitizers (clang)"
	@echo "make fuzz        build the fuzz targets and run each for FUZZ_SECONDS (120)"
	@echo "make bench       the benchmarks: the default and the Release build (PGO=1 adds one)"
	@echo "make install     install, stripped, under DESTDIR and PREFIX ($(PREFIX))"
	@echo "make uninstall   remove what the install manifest lists, under DESTDIR"
	@echo "make clean       remove every build folder the Makefile made"
	@echo "make test CXX=clang++   (also make, run, install) with that compiler, in build-clang++"
