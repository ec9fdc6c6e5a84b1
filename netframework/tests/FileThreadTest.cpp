#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "infra/infra3/File.h"
#include "netframework/FileBufferPool.h"
#include "netframework/FileThread.h"
#include "netframework/NFile.h"
#include "netframework/NetHandler.h"
#include "netframework/NetThread.h"
#include "netframework/ThreadBlockCache.h"
#include "tests/support/TestSupport.h"

namespace vl_test_FileThreadTest {

using namespace Zolva::NetFramework;
using Zolva::Infra::CLfsFile;
using Zolva::TestSupport::waitFor;

namespace {

struct OwnerProbe : CNetHandler {
  std::mutex m;
  std::vector<int> msgs;
  int handle_message(int, int msg, int) override {
    std::lock_guard<std::mutex> g(m);
    msgs.push_back(msg);
    return 0;
  }
  int handle_close(CNetHandler*) override { return 0; }
  int count(int msg) {
    std::lock_guard<std::mutex> g(m);
    int n = 0;
    for (int x : msgs) n += x == msg;
    return n;
  }
};

// Records the order in which offsets are written.
struct RecordingFile : CLfsFile {
  std::vector<int64_t> writes;
  int64_t pos = 0;
  int failWrites = 0;
  int64_t seek(int64_t off, int) override {
    pos = off;
    return off;
  }
  int64_t write(const void*, uint64_t n) override {
    if (failWrites > 0) {
      --failWrites;
      return -1;
    }
    writes.push_back(pos);
    pos += static_cast<int64_t>(n);
    return static_cast<int64_t>(n);
  }
};

std::string tempFile(const std::string& content) {
  char path[] = "/tmp/vl_nfile_XXXXXX";
  int fd = mkstemp(path);
  EXPECT_EQ(static_cast<ssize_t>(content.size()), ::write(fd, content.data(), content.size()));
  ::close(fd);
  return path;
}

}  // namespace

TEST(FileThreads, StartWithThePoolWhenAsked) {
  CNetThread::SetProcessorCount(4);
  ASSERT_EQ(0, CNetThread::CreateThreadPool(5, true));
  EXPECT_EQ(12, CNetThread::ThreadCount());
  EXPECT_EQ(8, FileThreadCount());
}

TEST(NFile, WriteBackOrdersByOffsetAndReleasesBuffers) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(1, false));
  OwnerProbe owner;
  RecordingFile file;
  auto* nf = new CNFile(&file, owner.GetID(), 3);
  std::string data(100, 'd');
  nf->MarkWrite(0, 262144, data.data(), 100, false);
  nf->MarkWrite(1, 0, data.data(), 100, true);
  nf->MarkWrite(2, 131072, data.data(), 100, false);
  int poolBefore = CFileBufferPool::Instance().Count();
  nf->SetWriteWaiter(true);
  EXPECT_EQ(1, nf->WriteBack(1, 0));
  EXPECT_EQ((std::vector<int64_t>{0, 131072, 262144}), file.writes);
  EXPECT_EQ(nullptr, nf->GetSlot(1).buffer) << "a state-3 slot gives its buffer back";
  EXPECT_NE(nullptr, nf->GetSlot(0).buffer) << "a state-2 slot keeps it";
  EXPECT_EQ(poolBefore + 1, CFileBufferPool::Instance().Count());
  ASSERT_TRUE(waitFor([&] { return owner.count(NFILE_MSG_WRITTEN) == 1; }));

  // A failing write reports message 8 and leaves the slot waiting.
  nf->MarkWrite(0, 0, data.data(), 100, false);
  file.failWrites = 1;
  EXPECT_EQ(0, nf->WriteBack(0, 0));
  EXPECT_EQ(CNFile::SLOT_WRITE, nf->GetSlot(0).state);
  ASSERT_TRUE(waitFor([&] { return owner.count(NFILE_MSG_FAILED) == 1; }));
  nf->Close();
  owner.Close();
  ASSERT_TRUE(waitFor([&] { return !owner.IsProcessing(); }));
}

TEST(NFile, ReadFillStopsAtTheEndOfTheFile) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(1, false));
  OwnerProbe owner;
  std::string path = tempFile(std::string(1000, 'r'));
  CLfsFile file;
  ASSERT_TRUE(file.open(path.c_str(), Zolva::Infra::CFile::openRead));
  auto* nf = new CNFile(&file, owner.GetID(), 2);
  nf->MarkRead(0, 900, 500);
  nf->MarkRead(1, 0, 10);
  nf->SetReadWaiter(true);
  EXPECT_EQ(1, nf->ReadFill());
  EXPECT_EQ(100, nf->GetSlot(0).dataLen);
  EXPECT_EQ(1, nf->GetSlot(0).eof);
  EXPECT_EQ(10, nf->GetSlot(1).dataLen);
  EXPECT_EQ(0, nf->GetSlot(1).eof);
  EXPECT_EQ(std::string(10, 'r'), std::string(nf->GetSlot(1).buffer, 10));
  ASSERT_TRUE(waitFor([&] { return owner.count(NFILE_MSG_READ) == 1; }));
  EXPECT_EQ(1, nf->ReadFill()) << "nothing waiting is still a completed step";
  nf->Close();
  owner.Close();
  ASSERT_TRUE(waitFor([&] { return !owner.IsProcessing(); }));
  file.close();
  unlink(path.c_str());
}

TEST(FileJobs, CloseWaitsForTheOtherJobsAndRepeatsRun) {
  ASSERT_EQ(0, CNetThread::CreateThreadPool(1, false));
  OwnerProbe owner;
  RecordingFile file;
  auto* nf = new CNFile(&file, owner.GetID(), 1);
  EXPECT_EQ(0, CFileJobQueue::Instance().Count(nf));
  // No file threads run: the test drives the queue itself.
  QueueFileJob(FILE_JOB_CLOSE, nf, 0, 0);
  QueueFileJob(FILE_JOB_READ, nf, 0, 0);
  QueueFileJob(FILE_JOB_READ, nf, 0, 0);
  EXPECT_EQ(3, CFileJobQueue::Instance().Count(nf));
  EXPECT_EQ(1, RunFileJob());  // close: two others outstanding, so it goes to the back
  EXPECT_EQ(3, CFileJobQueue::Instance().Count(nf));
  EXPECT_EQ(1, RunFileJob());
  EXPECT_EQ(1, RunFileJob());
  EXPECT_EQ(1, CFileJobQueue::Instance().Count(nf));
  EXPECT_EQ(1, RunFileJob());  // now the close runs
  EXPECT_EQ(0, CFileJobQueue::Instance().Count(nf));
  EXPECT_EQ(0, RunFileJob());

  // A repeating write-back (flag 1, context 0) runs until its step stops
  // returning 0: three failing writes make four runs.
  auto* busy = new CNFile(&file, owner.GetID(), 1);
  std::string d(10, 'x');
  busy->MarkWrite(0, 0, d.data(), 10, false);
  file.failWrites = 3;
  QueueFileJob(FILE_JOB_WRITE_BACK, busy, 1, 0);
  int runs = 0;
  while (RunFileJob()) ++runs;
  EXPECT_EQ(4, runs);
  EXPECT_EQ(1u, file.writes.size());
  EXPECT_EQ(0, CFileJobQueue::Instance().Count(busy));
  busy->Close();
  owner.Close();
  ASSERT_TRUE(waitFor([&] { return !owner.IsProcessing(); }));
}

TEST(FileBufferPool, KeepsAtMost257) {
  CFileBufferPool pool;
  EXPECT_EQ(64, pool.Count());
  std::vector<CFileBufferPool::Node*> nodes;
  for (int i = 0; i < 300; ++i) nodes.push_back(pool.Take());
  EXPECT_EQ(0, pool.Count());
  for (int i = 0; i < 257; ++i) pool.Release(nodes[i]);
  EXPECT_EQ(257, pool.Count());
  for (int i = 257; i < 300; ++i) pool.Release(nodes[i]);
  EXPECT_EQ(257, pool.Count());
}

TEST(ThreadBlockCache, TemplateTableAndPerThreadLife) {
  EXPECT_EQ(nullptr, BlockCacheTable());
  BlockCacheCreate();
  auto* t = BlockCacheTable();
  ASSERT_NE(nullptr, t);
  EXPECT_EQ(8u, t[0].blockSize);
  EXPECT_EQ(128u, t[15].blockSize);
  EXPECT_EQ(1500u, t[18].blockSize);
  EXPECT_EQ(4096, t[18].maxCount);
  EXPECT_EQ(229376u, t[44].blockSize);
  EXPECT_EQ(0u, t[45].blockSize);
  BlockCacheFree();
  EXPECT_EQ(nullptr, BlockCacheTable());
}

} // namespace vl_test_FileThreadTest
