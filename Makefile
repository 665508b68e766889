# The project's commands: see README.md.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: all deps build run serve test clean

all: build

deps:
	@scripts/install-deps

build: deps
	@cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(BUILD) -j $(JOBS)

# Builds only the given targets, quietly: the build's own lines appear only when it fails.
quiet_build = cmake -S . -B $(BUILD) $(CMAKE_FLAGS) >/dev/null && \
  { cmake --build $(BUILD) -j $(JOBS) --target $(1) >$(BUILD)/make-$(1).log 2>&1 || \
    { grep -Ev '^\[ *[0-9]+%\]|^g?make(\[[0-9]+\])?: (Entering|Leaving) directory' $(BUILD)/make-$(1).log >&2; exit 1; }; }

run: deps
	@$(call quiet_build,ventrask)
	@scripts/run-window $(BUILD)/ventrask data/sample

# The browser in web browsers, on the sample data: open the address it prints (Ctrl+C
# stops it).
SERVE_LISTEN ?= 127.0.0.1:8080

serve: deps
	@$(call quiet_build,ventrask-server)
	@$(BUILD)/src/platform/server/ventrask-server --dir data/sample --listen $(SERVE_LISTEN)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

clean:
	rm -rf $(BUILD)

# Installs the programs, the data folder, the desktop entry and the icon under PREFIX
# (DESTDIR, when set, is put in front, as for staging a package).
PREFIX ?= /usr/local

.PHONY: install package

install: build
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# A Debian package of the same installation, under /usr, written to $(BUILD)/.
package: build
	@cd $(BUILD) && cpack -G DEB

# Benchmarks and the tour's figures on the sample, from a Release build in $(BUILD)/release.
.PHONY: bench fuzz load

bench: deps
	@VENTRASK_JOBS=$(JOBS) scripts/bench $(BUILD)

# The server under load (sessions at S = 1, 16, 64 and the most it holds; the web calls under
# wrk), from a Release build in $(BUILD)/release: see docs/performance.md.
load: deps
	@VENTRASK_JOBS=$(JOBS) scripts/load $(BUILD)

# The fuzz targets of the sanitizer build ($(BUILD)/sanitize), FUZZ_SECONDS each, then the
# random walks at WALK_EVENTS (the bad data a tenth of it): longer than make test runs them.
FUZZ_SECONDS ?= 60
WALK_EVENTS ?= 100000

fuzz: deps
	@VENTRASK_JOBS=$(JOBS) scripts/sanitize-build $(BUILD)/sanitize
	@scripts/fuzz --seconds $(FUZZ_SECONDS) $(BUILD)/sanitize
	@scripts/walks --events $(WALK_EVENTS) $(BUILD)/sanitize
