'use strict';

// The offline user guide: a Settings section of topics with numbered steps,
// a search that narrows them, and buttons that open the page a topic is
// about. (Placeholder until the guide is written.)

const userGuideTopics = [];

const { userGuideSettings } = (() => {
  function userGuideSettings() {
    return '<section class="panel settings-panel user-guide" data-settings-section="userguide"><h2>User guide</h2></section>';
  }

  return { userGuideSettings };
})();
