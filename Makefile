# The README's commands. BUILD_DIR and PREFIX may be set on the command line; DEPS=no skips
# installing the missing Debian packages before `make run` and `make test`.
BUILD_DIR ?= build
PREFIX ?= /usr/local
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=
DEPS ?= yes

.PHONY: all deps configure build run test install clean

all: build

deps:
ifneq ($(DEPS),no)
	@bash scripts/deps.sh
endif

# run and test make sure of the packages before anything is configured.
configure: $(if $(filter run test,$(MAKECMDGOALS)),deps)
	cmake -S . -B $(BUILD_DIR) -DCMAKE_INSTALL_PREFIX=$(PREFIX) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	$(BUILD_DIR)/tolvenix $(ARGS)

test: build
	ctest --test-dir $(BUILD_DIR) -j $(JOBS) --output-on-failure

install: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD_DIR)
