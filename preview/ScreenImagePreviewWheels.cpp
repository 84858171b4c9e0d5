// The date line's three drag wheels (month, day, year). Each wheel is five labels: the centre
// one (index 2) shows the current value and carries the other four, which show the two later
// values above it and the two earlier ones below while the wheel is dragged. The centre label
// follows the finger within one step either way; past half a step the value changes and the
// label jumps back by a step, so the next value sits under the finger. A release stores the
// date in the photo's record.
#include <algorithm>
#include <cstdio>

#include "engine/core/SceneObject.h"
#include "engine/input/Input.h"
#include "engine/ui/HorizontalLayout.h"
#include "engine/ui/TextLabel.h"
#include "engine/ui/UiRaycaster.h"
#include "engine/ui/UiRect.h"
#include "photos/PlayerData.h"
#include "preview/ScreenImagePreview.h"
#include "qz/tween/SceneObjectTween.h"
#include "qz/utils/Calendar.h"
#include "qz/utils/Culture.h"
#include "qz/utils/HelperFunctions.h"

namespace {

constexpr int CENTRE = 2;
constexpr int LABELS = 5;
constexpr float STEP_AT = ScreenImagePreview::DATE_DRAG_VERT / 2.0f;
// Where the centre labels stand while the month wheel is dragged: the month's width changes with
// its name, so the row is held still instead of laid out.
constexpr float MONTH_DRAG_DAY_X = 70.0f;
constexpr float MONTH_DRAG_MONTH_X = -195.0f;
constexpr float MONTH_DRAG_YEAR_X = 220.0f;

int currentYear() { return QZ::Calendar::year(QZ::HelperFunctions::localNow()); }

std::string padded(int pValue, int pDigits) {
    char text[16];
    std::snprintf(text, sizeof text, "%0*d", pDigits, pValue);
    return text;
}

void setText(engine::TextLabel* pLabel, const std::string& pText) {
    if (!pLabel) return;
    pLabel->text(pText);
    if (pText.empty()) return;
    if (engine::UiRect* rect = pLabel->getComponent<engine::UiRect>())
        rect->setSizeWithCurrentAnchors(engine::RectAxis::Horizontal, pLabel->preferredWidth());
}

void setY(engine::TextLabel* pLabel, float pY) {
    if (!pLabel) return;
    glm::vec3 position = pLabel->transform().localPosition();
    position.y = pY;
    pLabel->transform().localPosition(position);
}

void showSides(const std::vector<engine::TextLabel*>& pWheel, bool pShown) {
    for (size_t k = 0; k < pWheel.size(); ++k)
        if (pWheel[k]) pWheel[k]->sceneObject().setActive(k == CENTRE || pShown);
}

}  // namespace

void ScreenImagePreview::_findWheels() {
    auto wheel = [this](const char* pPrefix) {
        std::vector<engine::TextLabel*> labels;
        for (int k = 0; k < LABELS; ++k) {
            engine::SceneObject* object = _findChild(std::string(pPrefix) + std::to_string(k));
            labels.push_back(object ? object->getComponent<engine::TextLabel>() : nullptr);
        }
        return labels;
    };
    _day = wheel("DayText");
    _month = wheel("MonthText");
    _year = wheel("YearText");
    auto centreTween = [](const std::vector<engine::TextLabel*>& pWheel) -> QZ::Tween::SceneObjectTween* {
        engine::TextLabel* centre = pWheel[CENTRE];
        return centre ? centre->sceneObject().addComponent<QZ::Tween::SceneObjectTween>() : nullptr;
    };
    _dayTween = centreTween(_day);
    _monthTween = centreTween(_month);
    _yearTween = centreTween(_year);
}

void ScreenImagePreview::_rebuildDayText() {
    const int length = QZ::Calendar::daysInMonth(_yearInt, _monthInt);
    for (int k = 0; k < static_cast<int>(_day.size()); ++k) {
        const int v = _dayInt + (CENTRE - k);
        setText(_day[k], v >= 1 && v <= length ? padded(v, 2) + "," : std::string());
    }
}

void ScreenImagePreview::_rebuildMonthText() {
    for (int k = 0; k < static_cast<int>(_month.size()); ++k) {
        const int v = _monthInt + (CENTRE - k);
        setText(_month[k], v >= 1 && v <= 12 ? QZ::Culture::monthName(v) : std::string());
    }
}

void ScreenImagePreview::_rebuildYearText() {
    const int latest = currentYear();
    for (int k = 0; k < static_cast<int>(_year.size()); ++k) {
        const int v = _yearInt + (CENTRE - k);
        setText(_year[k], v >= 0 && v <= latest ? padded(v, 4) : std::string());
    }
}

void ScreenImagePreview::_setDateDraggersActive(bool pDay, bool pMonth, bool pYear) {
    showSides(_day, pDay);
    showSides(_month, pMonth);
    showSides(_year, pYear);
}

bool ScreenImagePreview::_startDateDrag(glm::vec2 pPosition) {
    engine::UiRect* rect = getComponent<engine::UiRect>();
    engine::Canvas* canvas = rect ? rect->canvas() : nullptr;
    if (!canvas) return false;
    for (engine::SceneObject* hit : engine::UiRaycaster::raycast(*canvas, pPosition)) {
        const std::string& name = hit->name();
        if (name == "DayCollider") {
            _rebuildDayText();
            _flagDraggingDay = true;
            _setDateDraggersActive(true, false, false);
        } else if (name == "MonthCollider") {
            _flagDraggingMonth = true;
            auto place = [](const std::vector<engine::TextLabel*>& pWheel, float pX) {
                if (engine::TextLabel* centre = pWheel[CENTRE]) {
                    const glm::vec3 at = centre->transform().localPosition();
                    centre->transform().localPosition({pX, 0, at.z});
                }
            };
            place(_day, MONTH_DRAG_DAY_X);
            place(_month, MONTH_DRAG_MONTH_X);
            place(_year, MONTH_DRAG_YEAR_X);
            _setDateDraggersActive(false, true, false);
        } else if (name == "YearCollider") {
            _flagDraggingYear = true;
            _setDateDraggersActive(false, false, true);
        } else {
            continue;
        }
        if (_date) _date->sizeDelta({_date->sizeDelta().x, DATE_DRAG_HEIGHT});
        // The row's layout runs in every layout pass and would pull the dragged label back to
        // its line; the labels stay where it put them until the release.
        if (_dateLayout) _dateLayout->enabled(false);
        return true;
    }
    return false;
}

void ScreenImagePreview::_updateDateDrag() {
    const engine::Touch* touch = engine::Input::touchByFinger(_currentTouch);
    // A touch the system took away (or that vanished) ends the drag as a release would: what the
    // wheels show is then what is stored.
    if (!touch || touch->phase == engine::TouchPhase::Ended || touch->phase == engine::TouchPhase::Canceled) {
        _commitDate();
        return;
    }
    if (touch->phase != engine::TouchPhase::Moved) return;
    const float y = touch->position.y;
    if (_flagDraggingDay) _moveDay(y);
    if (_flagDraggingMonth) _moveMonth(y);
    if (_flagDraggingYear) _moveYear(y);
}

namespace {

// One frame of a wheel drag: the centre label follows the pointer within a step either way (not
// at all past an end of the range), and past half a step the value moves on by one.
struct WheelRange {
    int value, lowest, highest;
};

float follow(engine::TextLabel* pCentre, float pTravel, const WheelRange& pRange) {
    const float step = static_cast<float>(ScreenImagePreview::DATE_DRAG_VERT);
    const float lower = pRange.value < pRange.lowest ? 0.0f : -step;
    const float upper = pRange.value > pRange.highest ? 0.0f : step;
    const float y = std::clamp(pTravel * ScreenImagePreview::DATE_SCROLL_SPEED, lower, upper);
    setY(pCentre, y);
    return y;
}

}  // namespace

void ScreenImagePreview::_moveDay(float pPointerY) {
    const int length = QZ::Calendar::daysInMonth(_yearInt, _monthInt);
    const float y = follow(_day[CENTRE], _toCanvas(pPointerY - _startPos.y), {_dayInt, 1, length});
    float shift = 0;
    if (y > STEP_AT && _dayInt > 1) {
        --_dayInt;
        shift = DATE_DRAG_VERT;
    } else if (y < -STEP_AT && _dayInt < length) {
        ++_dayInt;
        shift = -DATE_DRAG_VERT;
    } else {
        return;
    }
    _rebuildDayText();
    _startPos.y += _toPixels(shift / DATE_SCROLL_SPEED);
    follow(_day[CENTRE], _toCanvas(pPointerY - _startPos.y), {_dayInt, 1, length});
}

void ScreenImagePreview::_moveMonth(float pPointerY) {
    const float y = follow(_month[CENTRE], _toCanvas(pPointerY - _startPos.y), {_monthInt, 1, 12});
    float shift = 0;
    if (y > STEP_AT && _monthInt > 1) {
        --_monthInt;
        shift = DATE_DRAG_VERT;
    } else if (y < -STEP_AT && _monthInt < 12) {
        ++_monthInt;
        shift = -DATE_DRAG_VERT;
    } else {
        return;
    }
    _rebuildMonthText();
    _startPos.y += _toPixels(shift / DATE_SCROLL_SPEED);
    follow(_month[CENTRE], _toCanvas(pPointerY - _startPos.y), {_monthInt, 1, 12});
}

void ScreenImagePreview::_moveYear(float pPointerY) {
    const int latest = currentYear();
    const float y = follow(_year[CENTRE], _toCanvas(pPointerY - _startPos.y), {_yearInt, 0, latest});
    float shift = 0;
    if (y > STEP_AT && _yearInt > 0) {
        --_yearInt;
        shift = DATE_DRAG_VERT;
    } else if (y < -STEP_AT && _yearInt < latest) {
        ++_yearInt;
        shift = -DATE_DRAG_VERT;
    } else {
        return;
    }
    _rebuildYearText();
    _startPos.y += _toPixels(shift / DATE_SCROLL_SPEED);
    follow(_year[CENTRE], _toCanvas(pPointerY - _startPos.y), {_yearInt, 0, latest});
}

void ScreenImagePreview::_commitDate() {
    using namespace QZ::Calendar;
    // A month or a year with fewer days than the day wheel shows takes its last day.
    auto clampDay = [this] {
        const int length = daysInMonth(_yearInt, _monthInt);
        if (_dayInt <= length) return;
        _customDate = addDays(_customDate, length - _dayInt);
        _dayInt = length;
        _rebuildDayText();
    };
    std::chrono::local_seconds date = _customDate;
    engine::TextLabel* centre = nullptr;
    if (_flagDraggingDay) {
        date = addDays(_customDate, _dayInt - day(_customDate));
        centre = _day[CENTRE];
    } else if (_flagDraggingMonth) {
        clampDay();
        date = addMonths(_customDate, _monthInt - month(_customDate));
        centre = _month[CENTRE];
    } else if (_flagDraggingYear) {
        clampDay();
        date = addYears(_customDate, _yearInt - year(_customDate));
        centre = _year[CENTRE];
    }
    _customDate = date;
    if (_currentPhoto) {
        PlayerData::ChangePhotoDate(_currentPhoto->uid, date);
        // The photo keeps its place among those browsed, which the new date may have moved.
        _refreshBrowsed();
        const auto at = std::find(_browsed.begin(), _browsed.end(), _currentPhoto);
        if (at != _browsed.end()) _photoIndex = static_cast<int>(at - _browsed.begin());
    }
    _setImages();

    setY(centre, 0);
    if (_dateLayout) _dateLayout->enabled(true);
    _flagDraggingDay = _flagDraggingMonth = _flagDraggingYear = false;
    _setDateDraggersActive(false, false, false);
    _finishSwipe(true);
}

void ScreenImagePreview::_fadeWheels(float pAlpha, float pDuration) {
    for (QZ::Tween::SceneObjectTween* t : {_dayTween, _monthTween, _yearTween})
        _fade(t, pAlpha, pDuration, 0, QZ::Tween::Ease::Linear);
}
