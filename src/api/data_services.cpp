#include "api/data_services.h"

#include <chrono>
#include <random>
#include <string>

#include "api/content_negotiation.h"
#include "api/gzip_body.h"

#include "api/brapi_envelope.h"

namespace ventrask {

namespace {

http::Response preflight(std::vector<std::string_view> methods) {
  methods.push_back("OPTIONS");
  http::Response answer;
  answer.status = 204;
  answer.headers.emplace_back("Access-Control-Allow-Methods", http::methodList(methods));
  answer.headers.emplace_back("Access-Control-Allow-Headers",
                              "Content-Type, Authorization, Accept");
  answer.headers.emplace_back("Access-Control-Max-Age", "86400");
  answer.headers.emplace_back("Allow", http::methodList(methods));
  return answer;
}

std::string hex(std::uint64_t value) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out(16, '0');
  for (int i = 15; i >= 0; --i, value >>= 4) out[i] = kHex[value & 15];
  return out;
}

std::string_view mediaTypeOf(std::string_view contentType) {
  return contentType.substr(0, contentType.find(';'));
}

}  // namespace

DataServices::DataServices(std::shared_ptr<const LineSnapshotSource> lines,
                           const ApiSettings& settings)
    : lines_(lines),
      brapi_(lines, publicBaseOf(settings)),
      csv_(lines),
      stats_(lines),
      linePages_(brapi_.lines(), settings),
      xlsx_(lines),
      services_{&brapi_, &csv_, &stats_, &linePages_, &xlsx_} {
  std::random_device device;
  process_ = hex((static_cast<std::uint64_t>(device()) << 32) ^ device()).substr(0, 8);
}

std::vector<std::string_view> DataServices::methodsAt(std::string_view path) const {
  for (const http::Service* service : services_) {
    auto methods = service->methodsAt(path);
    if (!methods.empty()) return methods;
  }
  return {};
}

std::string DataServices::entityTag(const FileKey& k) const {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a over the key's fields
  for (std::uint64_t v : {static_cast<std::uint64_t>(k.regular), static_cast<std::uint64_t>(k.size),
                          static_cast<std::uint64_t>(k.modifiedNs), k.inode, k.device}) {
    h = (h ^ v) * 1099511628211ull;
  }
  return process_ + hex(h);
}

std::optional<http::Response> DataServices::handle(const http::Request& request) const {
  std::optional<http::Response> out = answer(request);
  if (out) out->headers.emplace_back("Access-Control-Allow-Origin", "*");
  return out;
}

std::optional<http::Response> DataServices::answer(const http::Request& request) const {
  const std::vector<std::string_view> methods = methodsAt(request.path);
  if (request.method == "OPTIONS" && !methods.empty()) return preflight(methods);
  const bool get = (request.method == "GET" || request.method == "HEAD") && !methods.empty() &&
                   methods.front() == "GET";
  const bool gzip = http::acceptsGzip(request.acceptEncoding);
  const std::string target = request.path + "?" + request.query;

  // The tag of the snapshot as it is now; an answer is tagged only if it was built from it.
  // The gzip form is another representation, so it has a tag of its own.
  FileKey before;
  std::string etag;
  std::string gzipTag;
  if (get) {
    before = lines_->current()->key;
    etag = "\"" + entityTag(before) + "\"";
    gzipTag = "\"" + entityTag(before) + "-gz\"";
    for (const std::string* tag : {&etag, &gzipTag}) {
      if (request.ifNoneMatch.empty() || !http::matchesEntityTag(request.ifNoneMatch, *tag))
        continue;
      http::Response unchanged;
      unchanged.status = 304;
      unchanged.headers.emplace_back("ETag", *tag);
      unchanged.headers.emplace_back("Vary", "Accept-Encoding");
      return unchanged;
    }
  }

  // A file that keeps changing is answered from the last good read, and says when that was;
  // such answers are neither kept nor tagged (the warning is not the snapshot's).
  std::string changing;
  if (lines_->changing()) {
    const auto snapshot = lines_->current();
    if (snapshot->answerable()) changing = changingWarning(snapshot->readAt);
  }
  // A kept answer is built once: the first asker builds it, those asking meanwhile wait for
  // it (here, on a data thread) and build for themselves only if it is not kept.
  http::AnswerCache::Claim claim;
  if (get && changing.empty()) claim = cache_.claim(before, target);
  std::shared_ptr<const http::AnswerCache::Kept> kept = std::move(claim.kept);
  if (!kept && claim.building) kept = claim.building->wait(http::AnswerCache::kLongestWait);
  std::optional<http::Response> built;
  if (!kept) {
    // A file of more or fewer records than the program reads is served as the program
    // reads it, and says so (an empty one is 503 at the services); kept with the answer.
    brapi::StatusMessages status;
    if (!changing.empty()) status.push_back({"WARNING", changing});
    const auto snapshot = lines_->current();
    if (snapshot->answerable() && !snapshot->warning.empty())
      status.push_back({"WARNING", snapshot->warning});
    built = brapi_.handle(request, status);
    for (auto it = services_.begin(); !built && it != services_.end(); ++it)
      if (*it != &brapi_) built = (*it)->handle(request);
    if (!built) return std::nullopt;
  }
  const http::Response& plain = kept ? kept->identity : *built;
  const bool tagged =
      get && changing.empty() && plain.status == 200 && lines_->current()->key == before;
  if (!kept && tagged && plain.body->size() >= http::AnswerCache::kSmallestKept) {
    auto fresh = std::make_shared<http::AnswerCache::Kept>();
    fresh->identity = *built;
    if (auto z = http::gzipped(*built->body); z && z->size() < built->body->size())
      fresh->gzip = http::bodyOf(std::move(*z));
    if (claim.build) cache_.keep(std::move(claim.build), fresh);
    else cache_.keep(before, target, fresh);
    kept = fresh;
  }
  claim.build = {};  // not kept: those waiting build for themselves
  if (plain.status == 200 && !http::acceptsType(request.accept, mediaTypeOf(plain.contentType))) {
    http::Response refused;
    refused.status = 406;
    refused.contentType = "text/plain; charset=utf-8";
    refused.body = http::bodyOf("this address answers " + std::string(mediaTypeOf(plain.contentType)) +
                                ", which the Accept header does not take\n");
    return refused;
  }

  http::Response out = kept ? kept->identity : std::move(*built);
  const bool compressible = out.body->size() > kSmallestGzipped;
  bool encoded = false;
  if (gzip && compressible) {
    http::Body z = kept ? kept->gzip : nullptr;
    if (!kept) {
      if (auto made = http::gzipped(*out.body); made && made->size() < out.body->size())
        z = http::bodyOf(std::move(*made));
    }
    if (z) {
      out.body = z;
      out.headers.emplace_back("Content-Encoding", "gzip");
      encoded = true;
    }
  }
  if (compressible) out.headers.emplace_back("Vary", "Accept-Encoding");
  if (tagged) out.headers.emplace_back("ETag", encoded ? gzipTag : etag);
  return out;
}

}  // namespace ventrask
