#include "app/writing/publish_check.hpp"

namespace core {

struct WordMatcher::Impl {};
WordMatcher::WordMatcher() = default;
WordMatcher::WordMatcher(const WordLists&) {}
WordMatcher::~WordMatcher() { delete impl_; }
WordMatcher::WordMatcher(WordMatcher&& o) noexcept : impl_(o.impl_) { o.impl_ = nullptr; }
WordMatcher& WordMatcher::operator=(WordMatcher&& o) noexcept {
    std::swap(impl_, o.impl_);
    return *this;
}
bool WordMatcher::empty() const { return true; }
void WordMatcher::find(std::u16string_view, std::vector<CheckHit>&) const {}
std::vector<CheckHit> checkChapter(std::u16string_view, const WordMatcher&, const CheckRules&) { return {}; }
std::u16string shownLine(std::u16string_view text, const CheckHit& hit, std::size_t) {
    return std::u16string(text.substr(hit.at, hit.length));
}
std::u16string kindText(const CheckHit&) { return u"敏感词"; }
ListFile readListFile(std::string_view) { return {}; }
std::vector<std::u16string> sensitiveTerms(const ListFile& file) { return file.lines; }
std::vector<std::pair<std::u16string, std::u16string>> typoPairs(const ListFile&, std::vector<std::size_t>*) { return {}; }
std::string newSensitiveListFile() { return {}; }
std::string newTypoListFile() { return {}; }

}  // namespace core
