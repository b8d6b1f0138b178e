#pragma once

// Runs a part of a test as the unprivileged user "nobody" when the suite runs
// as root (CI does): root opens a device whatever its permissions, so a test of
// "permission denied" needs a user the permissions apply to. Only the effective
// ids change, so the test gets root back when the object goes out of scope.
// Run as any other user, it changes nothing: that user is unprivileged already.

#include <algorithm>
#include <grp.h>
#include <pwd.h>
#include <sys/types.h>
#include <unistd.h>
#include <vector>

namespace rqv5::test {

class Unprivileged {
public:
    Unprivileged() {
        if (::geteuid() != 0)
            return;
        uid_t uid = 65534;
        gid_t gid = 65534;
        if (const passwd* pw = ::getpwnam("nobody")) {
            uid = pw->pw_uid;
            gid = pw->pw_gid;
        }
        if (const int count = ::getgroups(0, nullptr); count > 0) {
            groups_.resize(static_cast<std::size_t>(count));
            groups_.resize(static_cast<std::size_t>(std::max(0, ::getgroups(count, groups_.data()))));
        }
        gid_ = ::getegid();
        // Groups first, while still allowed to change them.
        failed_ = ::setgroups(1, &gid) != 0 || ::setegid(gid) != 0 || ::seteuid(uid) != 0;
        dropped_ = true;
    }
    ~Unprivileged() {
        if (!dropped_)
            return;
        // Root first: only root may set the group ids back.
        if (::seteuid(0) != 0)
            return;
        [[maybe_unused]] const int gid = ::setegid(gid_);
        [[maybe_unused]] const int groups = ::setgroups(groups_.size(), groups_.data());
    }
    Unprivileged(const Unprivileged&) = delete;
    Unprivileged& operator=(const Unprivileged&) = delete;

    // False when root could not become another user: the test cannot go on.
    bool ok() const { return !failed_; }

private:
    bool dropped_ = false;
    bool failed_ = false;
    gid_t gid_ = 0;
    std::vector<gid_t> groups_;
};

} // namespace rqv5::test
