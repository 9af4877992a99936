# The two commands a newcomer needs: `make run` and `make test`.
BUILD_RELEASE := build/release
BUILD_TEST := build/asan
BUILD_FUZZ := build/fuzz
BUILD_PACKAGE := build/package
JOBS ?= $(shell nproc)

.PHONY: run test bench fuzz package deps deps-package build-release build-test build-fuzz build-package clean

deps:
	@scripts/install-deps

deps-package:
	@scripts/install-deps package

build-release: deps
	cmake -S . -B $(BUILD_RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVO_TESTS=OFF -DLUMIVO_BENCH=ON
	cmake --build $(BUILD_RELEASE) -j $(JOBS)

build-test: deps
	cmake -S . -B $(BUILD_TEST) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DLUMIVO_SANITIZE=ON
	cmake --build $(BUILD_TEST) -j $(JOBS)

# Without a display the program says so in one line and ends; that is no failure of make.
run: build-release
	@$(BUILD_RELEASE)/app/lumivo || { status=$$?; [ -z "$$DISPLAY$$WAYLAND_DISPLAY" ] || exit $$status; }

test: build-test
	ctest --test-dir $(BUILD_TEST) --output-on-failure -j $(JOBS)

# Speed measurements; not part of the tests.
bench: build-release
	$(BUILD_RELEASE)/bench/lumivo-bench

# libFuzzer (Debian's clang and libclang-rt-14-dev) on every target, one after the other.
FUZZ_SECONDS ?= 180
FUZZ_SEEDS ?= ../shared/corpus
FUZZ_TARGETS ?= jpeg_segments psd_resources exif_load tiff_rewrite xmp_packet iptc thumbnail \
	heif_metadata cr3_metadata png_metadata webp_metadata raf_metadata xmp_sidecar sidecar_update \
	png_writer webp_writer heif_writer small_picture

build-fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(BUILD_FUZZ) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
		-DLUMIVO_FUZZ=ON -DLUMIVO_TESTS=OFF -DLUMIVO_APP=OFF -DLUMIVO_BENCH=OFF
	cmake --build $(BUILD_FUZZ) -j $(JOBS) --target fuzzers

fuzz: build-fuzz
	FUZZ_SECONDS=$(FUZZ_SECONDS) FUZZ_SEEDS=$(FUZZ_SEEDS) fuzz/run $(BUILD_FUZZ) $(FUZZ_TARGETS)

# The Debian package (lumivo_VERSION_amd64.deb in build/package), then its checks.
build-package: deps-package
	cmake -S . -B $(BUILD_PACKAGE) -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMIVO_TESTS=OFF -DLUMIVO_BENCH=OFF \
		-DLUMIVO_PACKAGE=ON
	cmake --build $(BUILD_PACKAGE) -j $(JOBS)

package: build-package
	rm -f $(BUILD_PACKAGE)/lumivo_*.deb
	cd $(BUILD_PACKAGE) && cpack -G DEB
	tests/package/check-package $(BUILD_PACKAGE)/lumivo_*.deb $(BUILD_PACKAGE)/package-check

clean:
	rm -rf build
