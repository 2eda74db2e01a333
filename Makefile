# Marovel: `make run` builds and starts the application, `make test` runs every test.
PRESET ?= default
JOBS ?= $(shell nproc)

.PHONY: deps configure build run test test-whole test-x test-asan bench shots clean

deps:
	@bash scripts/install-deps

configure: deps
	@cmake --preset $(PRESET) >/dev/null

build: configure
	@cmake --build --preset $(PRESET) -j $(JOBS)

run: build
	@exec build/$(PRESET)/bin/marovel

test: build
	@ctest --preset $(PRESET)

# Every test program again, each whole in one process.
test-whole: build
	@bash tests/run-whole build/$(PRESET)

# The journeys again in a real X server with a window manager.
test-x: build
	@bash tests/journeys/under-x build/$(PRESET)

test-asan:
	@$(MAKE) --no-print-directory test PRESET=asan

shots: build
	@build/$(PRESET)/bin/marovel-shots --out build/$(PRESET)/shots

bench: build
	@bash bench/run $(PRESET)

clean:
	rm -rf build
