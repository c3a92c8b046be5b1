// The compressor interface: one call runs a whole compression or decompression from the
// callback's input to the callback's output.
#ifndef SHARED_COMPRESSION_COMPRESSION_H_
#define SHARED_COMPRESSION_COMPRESSION_H_

class ICompression {
 public:
  // The data source and sink of a run.
  class CallBack {
   public:
    virtual ~CallBack() = default;
    // Places up to `size` bytes in `buffer`; returns how many, 0 at the end of the input.
    virtual unsigned int Read(void* buffer, unsigned int size) = 0;
    // Takes `size` bytes of output; false stops the run. A successful run ends with one call
    // with no data and size 0, whose answer is the run's result.
    virtual bool Write(const void* data, unsigned int size) = 0;
  };

  virtual ~ICompression() = default;
  virtual bool Compress(CallBack& callback) = 0;
  virtual bool Decompress(CallBack& callback) = 0;
};

#endif  // SHARED_COMPRESSION_COMPRESSION_H_
