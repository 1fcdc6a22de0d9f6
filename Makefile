# `make run` and `make test` do all the set-up from a fresh clone (packages, configure, build).
JOBS ?= $(shell nproc)
WERROR ?= $(if $(CI),ON,OFF)
RELEASE_DIR := build/release
TEST_DIR := build/test
CTEST_ARGS ?=
# A clone in another folder (as CI's) still hits the compiler cache of earlier builds.
export CCACHE_BASEDIR := $(CURDIR)
export CCACHE_NOHASHDIR := true

.PHONY: setup run build test fuzz bench clean contact-sheets screens areas install uninstall deb

setup:
	@bash scripts/setup

$(RELEASE_DIR)/build.ninja: | setup
	cmake -S . -B $(RELEASE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DQX_WERROR=$(WERROR) -DQX_BENCH=ON

# The release program is hardened as Debian's packages are (cmake/Hardening.cmake); its headers are checked.
build: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	@bash tests/scripts/hardening_check.sh $(RELEASE_DIR)/shell/quorax

run: build
	./$(RELEASE_DIR)/shell/quorax $(ARGS)

# The release build installed under PREFIX (inside DESTDIR when set, a staging folder as packagers use):
# built as yourself (`make build`), installed as root (`sudo make install`), which brings what is out of date
# up to date as CMake's own install does but sets nothing up. The install leaves a record of what it put there
# (share/quorax/install-record under the prefix), from which the uninstall, with the same PREFIX and DESTDIR,
# removes it with no build folder.
PREFIX ?= /usr/local
install:
	@test -f $(RELEASE_DIR)/build.ninja || { echo "no release build in $(RELEASE_DIR): run 'make build' first," \
	  "as yourself, then 'sudo make install'"; exit 1; }
	cmake --build $(RELEASE_DIR) -j $(JOBS)
	DESTDIR="$(DESTDIR)" cmake --install $(RELEASE_DIR) --prefix "$(PREFIX)"

uninstall:
	cmake -DQX_PREFIX="$(PREFIX)" -DQX_DESTDIR="$(DESTDIR)" -P dist/Uninstall.cmake

# The Debian package of the same files under /usr: build/release/deb/quorax_<version>_amd64.deb, checked by
# lintian, which fails on an error and on any hardening tag (those are informational ones, shown with -I).
deb: build
	rm -f $(RELEASE_DIR)/deb/quorax_*.deb
	cd $(RELEASE_DIR) && cpack -G DEB
	@lintian -I --fail-on error $(RELEASE_DIR)/deb/quorax_*_amd64.deb >$(RELEASE_DIR)/deb/lintian.log; \
	  status=$$?; cat $(RELEASE_DIR)/deb/lintian.log; \
	  if grep -q ': hardening-' $(RELEASE_DIR)/deb/lintian.log; then echo "lintian: the package is not hardened"; \
	    exit 1; fi; exit $$status

bench: build
	@for b in $(RELEASE_DIR)/bench/bench_*; do echo "== $$b"; $$b; done

# The engine's and the game's areas from the bottom up, what each may include, and the includes that point up.
areas: setup $(RELEASE_DIR)/build.ninja
	@cmake --build $(RELEASE_DIR) --target areas

# The test build: clang with AddressSanitizer and UndefinedBehaviorSanitizer; the fuzz targets are built
# in it too and run over their seed corpora as ordinary tests.
$(TEST_DIR)/build.ninja: | setup
	CC=clang CXX=clang++ cmake -S . -B $(TEST_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug \
	  -DCMAKE_C_FLAGS_DEBUG="-O1 -g" -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
	  -DQX_SANITIZE=ON -DQX_TESTS=ON -DQX_FUZZ=ON -DQX_BENCH=ON -DQX_WERROR=$(WERROR)

test: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS)
	cd $(TEST_DIR) && ctest --output-on-failure -j $(JOBS) $(CTEST_ARGS)

# Fuzzes every target in fuzz/ for FUZZ_SECONDS each (default 60), one after another. New inputs go to
# build/fuzz/corpus/<name>, findings to build/fuzz/findings/; fails when any target found a crash.
# A target with fuzz/<name>/<name>.dict (its keys) gets it with fuzz/numbers.dict in front, as one
# dictionary in build/fuzz/dict/ (libFuzzer takes a single -dict).
FUZZ_SECONDS ?= 60
fuzz: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target fuzzers
	@failed=""; \
	for dir in fuzz/*/; do \
	  name=$$(basename $$dir); bin=$(TEST_DIR)/fuzz/fuzz_$$name; \
	  [ -x $$bin ] || continue; \
	  mkdir -p build/fuzz/corpus/$$name build/fuzz/findings build/fuzz/dict; \
	  dict=""; \
	  if [ -f $${dir}$$name.dict ]; then \
	    cat fuzz/numbers.dict $${dir}$$name.dict > build/fuzz/dict/$$name.dict; \
	    dict=-dict=build/fuzz/dict/$$name.dict; \
	  fi; \
	  echo "== fuzz_$$name for $(FUZZ_SECONDS) s"; \
	  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 EGL_PLATFORM=surfaceless ALSOFT_DRIVERS=null \
	    SDL_AUDIODRIVER=dummy DISPLAY= QX_HEADLESS=1 \
	    $$bin -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $$dict \
	    -artifact_prefix=build/fuzz/findings/$$name- build/fuzz/corpus/$$name $${dir}corpus \
	    || failed="$$failed $$name"; \
	done; \
	if [ -n "$$failed" ]; then echo "fuzzing found crashes in:$$failed (see build/fuzz/findings)"; exit 1; fi

# Review images of every sprite sheet's frames, in build/release/contact-sheets/.
contact-sheets: setup $(RELEASE_DIR)/build.ninja
	cmake --build $(RELEASE_DIR) -j $(JOBS) --target contact-sheets
	@ls $(RELEASE_DIR)/contact-sheets

# The screen gallery: every scene and window of the game rendered headless into build/screens/ (one PNG each
# and index.html, the contact page), the screen checks running over each as they do under ctest.
SCREENS_DIR := build/screens
screens: setup $(TEST_DIR)/build.ninja
	cmake --build $(TEST_DIR) -j $(JOBS) --target screens
	rm -rf $(SCREENS_DIR) && mkdir -p $(SCREENS_DIR)
	@# Pictures drawn from uncommitted changes are no commit's gallery: the comparison script says so.
	@echo "$$(git rev-parse --short HEAD 2>/dev/null || echo 'no commit')$$(git status --porcelain \
	  --untracked-files=no 2>/dev/null | grep -q . && echo ' with uncommitted changes')" > $(SCREENS_DIR)/SOURCE
	cd $(TEST_DIR) && QX_SCREENS_DIR=$(CURDIR)/$(SCREENS_DIR) ctest -R 'ScreenCheck' -j $(JOBS) \
	  --output-on-failure; status=$$?; python3 $(CURDIR)/tools/screens_contact.py $(CURDIR)/$(SCREENS_DIR); \
	  exit $$status

clean:
	rm -rf build
