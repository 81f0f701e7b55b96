#include "community_links.h"

#include "layout.h"

namespace velmora {

// Addresses must not hold a double quote or white space: a command line may
// quote them as they are.
const CommunityLink kCommunityLinks[4] = {
    {kIdLabel1, L"https://tieba.baidu.com/f?kw=starbound"},
    {kIdLabel2, L"https://tieba.baidu.com/f?kw=%E6%98%9F%E7%95%8C%E8%BE%B9%E5%A2%83"},
    {kIdLabel3, L"https://bbs.3dmgame.com/"},
    {kIdLabel4, L"https://steamcommunity.com/app/211820"},
};

const wchar_t* CommunityPageUrl(int label_id) {
  for (const CommunityLink& link : kCommunityLinks) {
    if (link.label_id == label_id) return link.url;
  }
  return nullptr;
}

}  // namespace velmora
