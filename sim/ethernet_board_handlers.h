// The CNC side of the word search and of the Ethernet board's settings requests: the result
// block of the search (table 484, laid by add_word_search), request 346 that starts a search
// into it, and request 673 that stores a settings group in the board's area (table 322, laid by
// sim/data_server_data.h).
//
//   auto etb = sim::install_ethernet_board_handlers(server, mem);
//   etb->set_words({"G01", "G90"});  // the words a search finds
//   etb->set_search_time(500);       // a search runs 500 ms of the platform clock
//   ... ds_searchword ...
//   etb->serve();                    // ends a search whose time has come
//
// Request 346 carries the word with its NUL (1 to 15 bytes; else status 5); status 13 while a
// search runs. The CNC sets the busy byte, and when the search ends (at once, or at the first
// serve() or request once its time has come) clears it, writes the result (0 found, 5 not) and
// sets the done byte. Request 673 carries a type 0 to 4 as argument 2 and exactly the group's
// bytes (48, 210 or 192); status 5 for anything else. The path word names the path whose
// directory gives the board's area.
//
// Every hook runs inline on the library's thread. Only the fields of the tables laid by the
// simulator are written, each within the room its directory entry gives.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "sim/cnc_image.h"
#include "sim/cnc_server.h"
#include "sim/sim_board.h"

namespace kelvo::sim {

// Lays the result block (table 484, zeroed) in the directories of `paths`.
void add_word_search(CncImage& cnc, const std::vector<uint16_t>& paths = {1});

struct Machine;
// The presets' word search: on the machines with a data server (machining centre, loader).
void add_word_search_data(Machine& machine);

class EthernetBoardCnc {
 public:
  explicit EthernetBoardCnc(BusMemory& mem) : mem_(mem) {}

  // The words a search finds: by default "G01" and "M30".
  void set_words(std::vector<std::string> words);
  void set_search_time(uint32_t ms);
  std::vector<std::string> searches() const;  // the words of the searches started
  bool searching() const;
  // Ends the running search once its time has come.
  void serve();

  Answer search(const ReceivedRequest& request);
  Answer store_group(const ReceivedRequest& request);

 private:
  void finish_locked();

  BusMemory& mem_;
  mutable std::mutex mutex_;
  std::vector<std::string> words_{"G01", "M30"};
  std::vector<std::string> searches_;
  uint32_t search_ms_ = 0;
  bool running_ = false;
  uint16_t path_ = 0;
  uint16_t result_ = 0;
  uint32_t started_ = 0;
};

// Serves requests 346 and 673 on the server; the server keeps it for as long as it serves.
std::shared_ptr<EthernetBoardCnc> install_ethernet_board_handlers(CncServer& server,
                                                                  BusMemory& mem);

}  // namespace kelvo::sim
